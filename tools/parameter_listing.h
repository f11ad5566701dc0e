// The --list text: the plug-in, its parameters with their ranges or values and current setting,
// and its presets.
#pragma once

#include <string>
#include <vector>

class ParameterCatalog;
class PluginInstance;

std::string describePlugin(PluginInstance& plugin);
// `moreControls`: rows (id, name, values, now) of controls the plug-in itself does not list.
std::string listParametersAndPresets(PluginInstance& plugin, const ParameterCatalog& catalog,
                                     const std::vector<std::vector<std::string>>& moreControls = {});
