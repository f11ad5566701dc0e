// Where velvetron-render looks for the plug-in when none is named: the folders Linux VST 2.4
// hosts scan, in the order they usually scan them.
#pragma once

#include <string>
#include <vector>

struct PluginSearch {
    std::string libraryName;     // "Velvetron.so"
    std::string programFolder;   // the folder of the running program, empty when unknown
    std::string lxvstPath;       // $LXVST_PATH, colon-separated folders
    std::string vstPath;         // $VST_PATH, read only when LXVST_PATH is unset or empty
    std::string home;            // $HOME
};

// The folders to look in, first to last: the program's own folder (a build tree puts the
// library beside it), LXVST_PATH (else VST_PATH), ~/.vst, /usr/local/lib/vst, /usr/lib/vst and
// ../lib/vst beside the program (an installed prefix of its own).
std::vector<std::string> pluginFolders(const PluginSearch& search);

// The first readable library in those folders, with its path made absolute; throws RenderError
// naming every folder when none holds one.
std::string findPlugin(const PluginSearch& search);

// The search as this process sees it: its environment and its own executable's folder.
PluginSearch pluginSearchOfThisProcess(const std::string& libraryName);
