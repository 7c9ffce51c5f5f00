/*
 * Finds named resources in the folders registered under named groups, reads them whole into memory
 * and hands matching scripts to the registered loaders. A requested name is first checked as text;
 * searchOrder then chooses the groups and findInGroup walks their locations in the order they were
 * added, and a file found must really lie inside its location. Opening as a stream and as a string
 * share this path through readResource. Groups stay in creation order with the default group in
 * front, and both searching and initialising follow that order.
 */
#include "VeskResourceGroupManager.h"

#include "VeskException.h"
#include "VeskFileSystem.h"
#include "VeskLogManager.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

namespace Vesk
{
namespace
{
/// '*' matches any run of characters, '?' one character.
bool wildcardMatch(const char* pattern, const char* text)
{
    for (; *pattern; ++pattern, ++text)
    {
        if (*pattern == '*')
        {
            // Tries the rest of the pattern at each position, the end included, so '*' may match
            // nothing. For "*.txt" and "a.txt" the attempt at "a.txt" fails and the one at ".txt"
            // succeeds. Each further star nests another such search.
            for (const char* rest = text;; ++rest)
            {
                if (wildcardMatch(pattern + 1, rest))
                    return true;
                if (!*rest)
                    return false;
            }
        }
        if (!*text || (*pattern != '?' && *pattern != *text))
            return false;
    }
    // The pattern is used up, so the text must be too: "a?" matches "ab" but not "abc".
    return !*text;
}

bool isRegularFile(const fs::path& path)
{
    // The error code form reports a missing or unreadable path as false instead of throwing.
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

/// A name is present in a folder when something other than a folder stands under it: a pipe
/// or a device named like a resource is the resource, refused with that reason when it is
/// read, rather than a file that seems not to exist.
bool isPresent(const fs::path& path)
{
    std::error_code ec;
    // The status is that of a link's target, so a link to a folder or to nothing does not count as
    // present.
    const fs::file_status status = fs::status(path, ec);
    return !ec && fs::exists(status) && !fs::is_directory(status);
}

/// The file a name found in a location really is must lie inside the location: a symbolic link
/// in the folder may point anywhere, and the name check alone would then be an empty promise.
void checkInsideLocation(const fs::path& candidate, const String& locationPath,
                         const String& resourceName, const String& groupName)
{
    try
    {
        // Called for its exception alone; the resolved path is not needed here.
        FileSystem::resolveInside(locationPath, candidate.string());
    }
    catch (const Exception& e)
    {
        // Thrown anew with the same error number, so callers can still tell the reasons apart, and
        // with the resource and group added to the text.
        VESK_EXCEPT(e.getNumber(),
                    "Resource name '" + resourceName + "' in group '" + groupName +
                        "' is refused: " + e.getDescription(),
                    "ResourceGroupManager::findInGroup");
    }
}

fs::path normalisedAbsolute(const String& path)
{
    std::error_code ec;
    // Works on the text only: "a/./b/../c" ends in "a/c" whether or not it exists, and links are
    // not followed. If no absolute path can be formed, the given one is normalised instead.
    fs::path absolute = fs::absolute(fs::path(path), ec);
    return (ec ? fs::path(path) : absolute).lexically_normal();
}
} // namespace

String DataStream::getAsString()
{
    if (!stream)
        return String();
    // Reads from the current position to the end, so a second call returns an empty string unless
    // the stream is rewound.
    return String(std::istreambuf_iterator<char>(*stream), std::istreambuf_iterator<char>());
}

ResourceGroupManager::ResourceGroupManager()
{
    // Being created first keeps the default group at mGroups.front(), which destroyResourceGroup
    // relies on.
    createResourceGroup(DEFAULT_RESOURCE_GROUP_NAME);
}

ResourceGroupManager::~ResourceGroupManager() = default;

// ---- groups ----

void ResourceGroupManager::createResourceGroup(const String& name)
{
    // Keeping this word out of the group list lets searchOrder treat it as a request for all
    // groups.
    if (name == AUTODETECT_RESOURCE_GROUP_NAME)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "'" + name + "' is the look-up word for every group, not a group name",
                    "ResourceGroupManager::createResourceGroup");
    if (findGroup(name))
        VESK_EXCEPT(Exception::ERR_DUPLICATE_ITEM,
                    "Resource group with name '" + name + "' already exists",
                    "ResourceGroupManager::createResourceGroup");
    mGroups.push_back(ResourceGroup{name, {}, {}});
}

void ResourceGroupManager::destroyResourceGroup(const String& name)
{
    if (name == DEFAULT_RESOURCE_GROUP_NAME)
    {
        // The default group is emptied but never erased. Forgetting its parsed scripts lets them
        // be parsed again once locations are added anew.
        mGroups.front().locations.clear();
        mGroups.front().parsedScripts.clear();
        return;
    }
    // A name that matches no group changes nothing.
    mGroups.erase(std::remove_if(mGroups.begin(), mGroups.end(),
                                 [&](const ResourceGroup& g) { return g.name == name; }),
                  mGroups.end());
}

bool ResourceGroupManager::resourceGroupExists(const String& name) const
{
    return findGroup(name) != nullptr;
}

StringVector ResourceGroupManager::getResourceGroups() const
{
    StringVector names;
    for (const ResourceGroup& group : mGroups)
        names.push_back(group.name);
    return names;
}

const ResourceGroupManager::ResourceGroup* ResourceGroupManager::findGroup(const String& name) const
{
    // The result points into mGroups, so it must not be used after its group is destroyed.
    for (const ResourceGroup& group : mGroups)
        if (group.name == name)
            return &group;
    return nullptr;
}

// ---- locations ----

void ResourceGroupManager::addResourceLocation(const String& name, const String& locType,
                                               const String& resGroup, bool recursive)
{
    const char* source = "ResourceGroupManager::addResourceLocation";
    if (locType != "FileSystem")
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Unknown resource location type '" + locType + "' for location '" + name +
                        "' (only \"FileSystem\" exists)",
                    source);
    if (name.empty())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Empty resource location path for group '" + resGroup + "'", source);
    std::error_code ec;
    // A path that does not exist is accepted with a log entry, as the folder may appear later; one
    // that exists but is no folder is refused.
    if (fs::exists(name, ec))
    {
        if (!fs::is_directory(name, ec))
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                        "Resource location '" + name + "' of group '" + resGroup +
                            "' is not a folder",
                        source);
    }
    else if (LogManager* log = LogManager::getSingletonPtr())
    {
        log->logMessage("Resource location '" + name + "' of group '" + resGroup +
                            "' does not exist (yet)",
                        LML_NORMAL);
    }
    // Comes after the checks, so a refused location does not leave a new empty group behind.
    if (!findGroup(resGroup))
        createResourceGroup(resGroup);
    // findGroup returns a pointer to const, but the group belongs to this non-const object and may
    // be changed.
    auto& group = const_cast<ResourceGroup&>(*findGroup(resGroup));
    // Paths are compared as written, and a repeated one keeps its first entry: adding "data" again
    // with another recursive flag does not change that flag.
    for (const Location& location : group.locations)
        if (location.path == name)
            return;
    group.locations.push_back(Location{name, recursive});
}

void ResourceGroupManager::removeResourceLocation(const String& name, const String& resGroup)
{
    const ResourceGroup* found = findGroup(resGroup);
    if (!found)
        return;
    auto& locations = const_cast<ResourceGroup*>(found)->locations;
    locations.erase(std::remove_if(locations.begin(), locations.end(),
                                   [&](const Location& l) { return l.path == name; }),
                    locations.end());
}

bool ResourceGroupManager::resourceLocationExists(const String& name, const String& resGroup) const
{
    const ResourceGroup* group = findGroup(resGroup);
    if (!group)
        return false;
    return std::any_of(group->locations.begin(), group->locations.end(),
                       [&](const Location& l) { return l.path == name; });
}

StringVector ResourceGroupManager::getResourceLocations(const String& resGroup) const
{
    StringVector paths;
    if (const ResourceGroup* group = findGroup(resGroup))
        for (const Location& location : group->locations)
            paths.push_back(location.path);
    return paths;
}

// ---- finding and opening ----

void ResourceGroupManager::_checkResourceName(const String& resourceName, const String& groupName,
                                              const char* operation)
{
    // Always throws, so the code after each call sees only names that passed that test.
    auto refuse = [&](const String& why)
    {
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Resource name '" + resourceName + "' in group '" + groupName +
                        "' is refused: " + why,
                    operation);
    };
    if (resourceName.empty())
        refuse("the name is empty");
    fs::path path(resourceName);
    // The leading separators are tested by hand as well, because a backslash is an ordinary
    // character to the path class on some platforms.
    if (path.is_absolute() || path.has_root_directory() || path.has_root_name() ||
        resourceName.front() == '/' || resourceName.front() == '\\')
        refuse("absolute names would leave the group's locations");
    // Both separators count, so a name written for another platform cannot sneak a ".." past.
    size_t start = 0;
    // Walks the name part by part. In "a/../b" the second part is refused, while "a..b" is a
    // single part and passes. The last part sets start past the size, which ends the loop.
    while (start <= resourceName.size())
    {
        size_t end = resourceName.find_first_of("/\\", start);
        if (end == String::npos)
            end = resourceName.size();
        if (resourceName.compare(start, end - start, "..") == 0 && end - start == 2)
            refuse("'..' parts would leave the group's locations");
        start = end + 1;
    }
}

ResourceGroupManager::FoundFile ResourceGroupManager::findInGroup(const ResourceGroup& group,
                                                                  const String& resourceName) const
{
    for (const Location& location : group.locations)
    {
        fs::path candidate = fs::path(location.path) / resourceName;
        // The location's own folder is tried before its subfolders, and an earlier location hides
        // the same name in a later one.
        if (isPresent(candidate))
        {
            checkInsideLocation(candidate, location.path, resourceName, group.name);
            return {location.path, candidate.string()};
        }
        if (!location.recursive)
            continue;
        std::error_code ec;
        // A missing folder or an error during the walk ends it without an exception, and the
        // search goes on with the next location. The order of subfolders is up to the file system,
        // so names should be unique among them.
        for (fs::recursive_directory_iterator it(location.path, ec), end; !ec && it != end;
             it.increment(ec))
        {
            if (!it->is_directory(ec))
                continue;
            // The whole name is appended to each subfolder: "b/c.txt" in location "data" is also
            // found as "data/x/b/c.txt".
            candidate = it->path() / resourceName;
            if (isPresent(candidate))
            {
                checkInsideLocation(candidate, location.path, resourceName, group.name);
                return {location.path, candidate.string()};
            }
        }
    }
    // An empty fileName is how callers recognise that nothing was found.
    return {};
}

std::vector<const ResourceGroupManager::ResourceGroup*>
ResourceGroupManager::searchOrder(const String& groupName, bool searchOthers) const
{
    std::vector<const ResourceGroup*> order;
    // Null for an unknown group and for the autodetect word. An unknown group without searchOthers
    // therefore gives an empty list, and the look-up finds nothing.
    const ResourceGroup* first = findGroup(groupName);
    if (first)
        order.push_back(first);
    if (searchOthers || groupName == AUTODETECT_RESOURCE_GROUP_NAME)
        for (const ResourceGroup& group : mGroups)
            if (&group != first)
                order.push_back(&group);
    return order;
}

// 512 * 2^20 = 536870912 bytes, the limit passed along with each read.
const std::size_t ResourceGroupManager::MAX_RESOURCE_BYTES = std::size_t(512) << 20;

String ResourceGroupManager::readResource(const String& resourceName, const String& groupName,
                                          bool searchGroupsIfNotFound, const char* operation,
                                          DataStream* found) const
{
    _checkResourceName(resourceName, groupName, operation);
    // The first group that holds the name decides. An exception while checking or reading its file
    // leaves this method; later groups are not tried in its place.
    for (const ResourceGroup* group : searchOrder(groupName, searchGroupsIfNotFound))
    {
        const FoundFile file = findInGroup(*group, resourceName);
        if (file.fileName.empty())
            continue;
        // Read whole and at once: a stream left open on the file could block on a pipe planted
        // in its place, and the checks hold for the bytes read, not for a later reopening.
        String contents =
            FileSystem::readRegularFileInside(file.location, file.fileName, MAX_RESOURCE_BYTES);
        if (found)
        {
            // Filled in only after the read succeeded. The group is the one that held the file,
            // which may differ from the group asked for.
            found->name = resourceName;
            found->group = group->name;
            found->fileName = file.fileName;
        }
        return contents;
    }
    VESK_EXCEPT(Exception::ERR_FILE_NOT_FOUND,
                "Cannot locate resource '" + resourceName + "' in resource group '" + groupName +
                    "'" + (searchGroupsIfNotFound ? " or any other group" : ""),
                operation);
}

DataStreamPtr ResourceGroupManager::openResource(const String& resourceName,
                                                 const String& groupName,
                                                 bool searchGroupsIfNotFound) const
{
    auto stream = std::make_shared<DataStream>();
    String contents = readResource(resourceName, groupName, searchGroupsIfNotFound,
                                   "ResourceGroupManager::openResource", stream.get());
    // The stream runs over the bytes in memory, so no file stays open behind it.
    stream->stream = std::make_shared<std::istringstream>(std::move(contents));
    return stream;
}

String ResourceGroupManager::openResourceAsString(const String& resourceName,
                                                  const String& groupName,
                                                  bool searchGroupsIfNotFound) const
{
    return readResource(resourceName, groupName, searchGroupsIfNotFound,
                        "ResourceGroupManager::openResourceAsString", nullptr);
}

bool ResourceGroupManager::resourceExists(const String& group, const String& resourceName) const
{
    // A malformed name throws even here; false is kept for well-formed names that are not found.
    _checkResourceName(resourceName, group, "ResourceGroupManager::resourceExists");
    for (const ResourceGroup* g : searchOrder(group, false))
        if (!findInGroup(*g, resourceName).fileName.empty())
            return true;
    return false;
}

bool ResourceGroupManager::resourceExistsInAnyGroup(const String& resourceName) const
{
    return resourceExists(AUTODETECT_RESOURCE_GROUP_NAME, resourceName);
}

const String& ResourceGroupManager::findGroupContainingResource(const String& resourceName) const
{
    const char* source = "ResourceGroupManager::findGroupContainingResource";
    _checkResourceName(resourceName, AUTODETECT_RESOURCE_GROUP_NAME, source);
    for (const ResourceGroup& group : mGroups)
        if (!findInGroup(group, resourceName).fileName.empty())
            return group.name;
    VESK_EXCEPT(Exception::ERR_ITEM_NOT_FOUND,
                "Unable to derive resource group for '" + resourceName +
                    "' automatically since the resource was not found",
                source);
}

String ResourceGroupManager::findResourceFileName(const String& resourceName,
                                                  const String& groupName) const
{
    _checkResourceName(resourceName, groupName, "ResourceGroupManager::findResourceFileName");
    for (const ResourceGroup* group : searchOrder(groupName, false))
    {
        // A missing resource gives an empty string here, whereas opening it throws.
        String fileName = findInGroup(*group, resourceName).fileName;
        if (!fileName.empty())
            return fileName;
    }
    return String();
}

StringVector ResourceGroupManager::findResourceNames(const String& groupName,
                                                     const String& pattern) const
{
    // The set drops a name that several locations share and returns the rest sorted, which also
    // fixes the order in which scripts of one pattern are parsed.
    std::set<String> names;
    const bool matchWholePath = pattern.find('/') != String::npos;
    for (const ResourceGroup* group : searchOrder(groupName, false))
    {
        for (const Location& location : group->locations)
        {
            auto consider = [&](const fs::directory_entry& entry)
            {
                std::error_code ec;
                if (!entry.is_regular_file(ec))
                    return;
                // Relative to the location and with forward slashes, so the name can be passed
                // straight to openResource.
                String relative = entry.path().lexically_relative(location.path).generic_string();
                String matched = matchWholePath ? relative : entry.path().filename().string();
                if (wildcardMatch(pattern.c_str(), matched.c_str()))
                    names.insert(relative);
            };
            std::error_code ec;
            if (location.recursive)
            {
                // As in findInGroup, a folder that cannot be walked contributes no further names
                // and raises no error.
                for (fs::recursive_directory_iterator it(location.path, ec), end; !ec && it != end;
                     it.increment(ec))
                    consider(*it);
            }
            else
            {
                for (fs::directory_iterator it(location.path, ec), end; !ec && it != end;
                     it.increment(ec))
                    consider(*it);
            }
        }
    }
    return StringVector(names.begin(), names.end());
}

bool ResourceGroupManager::_resolveLocationPath(const String& path, String& groupName,
                                                String& resourceName) const
{
    const fs::path target = normalisedAbsolute(path);
    bool found = false;
    for (const ResourceGroup& group : mGroups)
    {
        for (const Location& location : group.locations)
        {
            // For location "/data", the target "/data/a/b.txt" gives "a/b.txt" and "/other/x"
            // gives "../other/x", which is skipped. A result of "." is the location itself.
            fs::path relative = target.lexically_relative(normalisedAbsolute(location.path));
            String name = relative.generic_string();
            if (relative.empty() || name == "." || name.rfind("..", 0) == 0)
                continue;
            // Prefer a location that holds the file; remember the first match otherwise, so a
            // missing file is reported under the group it would belong to.
            if (isRegularFile(target) || !found)
            {
                groupName = group.name;
                resourceName = name;
                found = true;
                if (isRegularFile(target))
                    return true;
            }
        }
    }
    // True means that the path lies under a location, not that the file exists. On false both
    // output strings are unchanged.
    return found;
}

// ---- scripts ----

void ResourceGroupManager::_registerScriptLoader(ScriptLoader* loader)
{
    // A loader registered twice is kept once, at its first place.
    if (std::find(mScriptLoaders.begin(), mScriptLoaders.end(), loader) == mScriptLoaders.end())
        mScriptLoaders.push_back(loader);
}

void ResourceGroupManager::_unregisterScriptLoader(ScriptLoader* loader)
{
    mScriptLoaders.erase(std::remove(mScriptLoaders.begin(), mScriptLoaders.end(), loader),
                         mScriptLoaders.end());
}

void ResourceGroupManager::initialiseResourceGroup(const String& name)
{
    const ResourceGroup* found = findGroup(name);
    if (!found)
        VESK_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Cannot find a group named '" + name + "'",
                    "ResourceGroupManager::initialiseResourceGroup");
    // Sorting a copy leaves the registration order alone, and loaders that come or go while a
    // script is parsed do not disturb the loop.
    std::vector<ScriptLoader*> loaders = mScriptLoaders;
    // Lower loading orders run first; the stable sort keeps loaders of equal order in the order
    // they were registered.
    std::stable_sort(loaders.begin(), loaders.end(),
                     [](ScriptLoader* a, ScriptLoader* b)
                     { return a->getLoadingOrder() < b->getLoadingOrder(); });
    for (ScriptLoader* loader : loaders)
    {
        for (const String& pattern : loader->getScriptPatterns())
        {
            for (const String& scriptName : findResourceNames(name, pattern))
            {
                // Looked up afresh for each script, so no pointer into mGroups is held while a
                // parser, which might add groups, is running.
                auto& parsed = const_cast<ResourceGroup*>(findGroup(name))->parsedScripts;
                // Recorded before parsing, so a script matched by several patterns or loaders is
                // parsed once, by the first. A repeated call handles only scripts not seen before,
                // and one whose parsing threw is not tried again.
                if (!parsed.insert(scriptName).second)
                    continue;
                // Restricted to this group, so a script of the same name elsewhere cannot stand in
                // for it.
                DataStreamPtr stream = openResource(scriptName, name, false);
                loader->parseScript(stream, name);
            }
        }
    }
}

void ResourceGroupManager::initialiseAllResourceGroups()
{
    // The names are copied first, so groups created by a script do not disturb the loop and are
    // not initialised by this call.
    for (const String& name : getResourceGroups())
        initialiseResourceGroup(name);
}
} // namespace Vesk
