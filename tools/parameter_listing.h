// The --list text: the plug-in, its parameters with their ranges or values and current setting,
// and its presets.
#pragma once

#include <string>

class ParameterCatalog;
class PluginInstance;

std::string describePlugin(PluginInstance& plugin);
std::string listParametersAndPresets(PluginInstance& plugin, const ParameterCatalog& catalog);
