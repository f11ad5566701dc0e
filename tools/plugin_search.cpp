/*
 * Finds the plug-in library by trying a list of folders in order. pluginSearchOfThisProcess()
 * collects the environment and the program's folder, pluginFolders() turns them into the list, and
 * findPlugin() returns the first readable match. Empty fields mean unknown and add no folder.
 */
#include "tools/plugin_search.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>

#include "tools/render_error.h"

namespace {

std::vector<std::string> splitFolders(const std::string& list) {
    std::vector<std::string> folders;
    size_t start = 0;
    while (start <= list.size()) {
        // Without another colon, find() gives npos, which min() turns into the end of the list;
        // start then passes the end and the loop stops. Empty pieces are skipped, so "a::b" gives
        // a and b.
        const size_t colon = std::min(list.find(':', start), list.size());
        if (colon > start) folders.push_back(list.substr(start, colon - start));
        start = colon + 1;
    }
    return folders;
}

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

std::vector<std::string> pluginFolders(const PluginSearch& search) {
    std::vector<std::string> folders;
    if (!search.programFolder.empty()) folders.push_back(search.programFolder);
    for (const auto& folder : splitFolders(search.lxvstPath.empty() ? search.vstPath : search.lxvstPath))
        folders.push_back(folder);
    if (!search.home.empty()) folders.push_back(search.home + "/.vst");
    folders.push_back("/usr/local/lib/vst");
    folders.push_back("/usr/lib/vst");
    if (!search.programFolder.empty()) folders.push_back(search.programFolder + "/../lib/vst");
    return folders;
}

std::string findPlugin(const PluginSearch& search) {
    std::string looked;
    for (const auto& folder : pluginFolders(search)) {
        const std::string path = folder + "/" + search.libraryName;
        if (access(path.c_str(), R_OK) == 0) {
            char resolved[PATH_MAX];
            // realpath also follows symbolic links; if it fails, the path is returned as it was
            // put together.
            return realpath(path.c_str(), resolved) != nullptr ? resolved : path;
        }
        looked += (looked.empty() ? "" : ", ") + folder;
    }
    throw RenderError("no " + search.libraryName + " found (looked in " + looked +
                      "); give one with --plugin PATH");
}

PluginSearch pluginSearchOfThisProcess(const std::string& libraryName) {
    PluginSearch search;
    search.libraryName = libraryName;
    char path[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned length. On failure the
    // program's folder stays empty.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0) {
        const std::string program(path, static_cast<size_t>(length));
        search.programFolder = program.substr(0, program.find_last_of('/'));
    }
    search.lxvstPath = environmentValue("LXVST_PATH");
    search.vstPath = environmentValue("VST_PATH");
    search.home = environmentValue("HOME");
    return search;
}
