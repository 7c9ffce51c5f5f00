#pragma once
// Resource groups: named sets of file-system locations that resources are read from.
//
// "General" (DEFAULT_RESOURCE_GROUP_NAME) always exists. "Autodetect"
// (AUTODETECT_RESOURCE_GROUP_NAME) is not a group but a look-up word: it searches every group.
// A resource name is relative to its locations: an absolute name, or one with a ".." part, is
// refused with InvalidParametersException naming the name and the group, so no name read from
// a script or a scene can reach a file outside the locations the application registered.
//
// Script loaders (the material script compiler, ...) register here; initialising a group
// parses every file of the group that matches a loader's patterns, loaders in ascending
// loading order.

#include "VeskPrerequisites.h"
#include "VeskSharedPtr.h"
#include "VeskSingleton.h"

#include <istream>

namespace Vesk
{
/// An opened resource: its stream plus the name and group it was found under.
struct DataStream
{
    String name;
    String group;
    /// Full path of the file that was opened.
    String fileName;
    SharedPtr<std::istream> stream;

    /// The remaining content of the stream as text.
    String getAsString();
};
using DataStreamPtr = SharedPtr<DataStream>;

/// Parses script files of a resource group (materials, ...).
class ScriptLoader
{
public:
    virtual ~ScriptLoader() = default;
    /// File patterns this loader reads, such as "*.material".
    virtual const StringVector& getScriptPatterns() const = 0;
    virtual void parseScript(DataStreamPtr& stream, const String& groupName) = 0;
    /// Loaders with a lower value run first.
    virtual Real getLoadingOrder() const = 0;
};

class ResourceGroupManager : public Singleton<ResourceGroupManager>
{
public:
    static inline const String DEFAULT_RESOURCE_GROUP_NAME = "General";
    static inline const String AUTODETECT_RESOURCE_GROUP_NAME = "Autodetect";
    /// Shared references the resource system keeps on each resource it holds: the resource
    /// manager's index by name and its index by handle. A resource whose use_count() is this
    /// value plus one has exactly one user.
    static constexpr unsigned short RESOURCE_SYSTEM_NUM_REFERENCE_COUNTS = 2;

    ResourceGroupManager();
    ~ResourceGroupManager();

    // ---- groups ----
    /// Creates an empty group; an existing name raises ItemIdentityException.
    void createResourceGroup(const String& name);
    /// Forgets the group and its locations ("General" is emptied, never destroyed).
    void destroyResourceGroup(const String& name);
    bool resourceGroupExists(const String& name) const;
    StringVector getResourceGroups() const;

    // ---- locations ----
    /// Adds a location to a group, creating the group when it does not exist. The only
    /// location type is "FileSystem"; another raises InvalidParametersException. A path added
    /// twice to the same group is kept once. A directory that does not exist yet is accepted
    /// (it simply holds nothing until it is created), with a warning in the log.
    void addResourceLocation(const String& name, const String& locType,
                             const String& resGroup = DEFAULT_RESOURCE_GROUP_NAME,
                             bool recursive = false);
    /// Removes a location from a group; unknown groups or paths are ignored.
    void removeResourceLocation(const String& name,
                                const String& resGroup = DEFAULT_RESOURCE_GROUP_NAME);
    bool resourceLocationExists(const String& name,
                                const String& resGroup = DEFAULT_RESOURCE_GROUP_NAME) const;
    /// The location paths of a group, in the order added (empty for an unknown group).
    StringVector getResourceLocations(const String& resGroup) const;

    // ---- finding and opening ----
    /// Opens a resource by name. The group's locations are searched in the order they were
    /// added (recursive locations include their sub-folders); with searchGroupsIfNotFound the
    /// other groups follow. "Autodetect" searches every group. Unsafe names raise
    /// InvalidParametersException; a name found nowhere raises FileNotFoundException. The file
    /// is read whole at once as FileSystem::readRegularFileInside reads it, so a file outside
    /// its location through a symbolic link, one that is not a regular file (a pipe, a device)
    /// or one larger than MAX_RESOURCE_BYTES raises IOException naming it.
    DataStreamPtr openResource(const String& resourceName,
                               const String& groupName = DEFAULT_RESOURCE_GROUP_NAME,
                               bool searchGroupsIfNotFound = true) const;
    /// Largest resource openResourceAsString reads: 512 MiB.
    static const std::size_t MAX_RESOURCE_BYTES;
    /// The whole content of a resource as text (same search and errors as openResource).
    String openResourceAsString(const String& resourceName,
                                const String& groupName = DEFAULT_RESOURCE_GROUP_NAME,
                                bool searchGroupsIfNotFound = true) const;
    /// True if the group (or any group, for "Autodetect") holds a file of that name (anything
    /// but a folder: a pipe named like a resource is refused when it is read). Unsafe names
    /// raise InvalidParametersException, a name leading outside its location IOException.
    bool resourceExists(const String& group, const String& resourceName) const;
    bool resourceExistsInAnyGroup(const String& resourceName) const;
    /// The first group holding the name; ItemIdentityException when none does.
    const String& findGroupContainingResource(const String& resourceName) const;
    /// Full path of the file a name resolves to, or empty when no location holds it.
    String findResourceFileName(const String& resourceName,
                                const String& groupName = DEFAULT_RESOURCE_GROUP_NAME) const;
    /// Names (relative to their location) of the files of a group matching a pattern with '*'
    /// and '?' wildcards, sorted, without duplicates.
    StringVector findResourceNames(const String& groupName, const String& pattern) const;
    /// Maps a file path (absolute, or relative to the working folder, as an application may
    /// register a location) back to a group and a name inside one of that group's locations.
    /// False when the path lies in no registered location. Programs whose source file is a
    /// path in a registered cache folder are read this way.
    bool _resolveLocationPath(const String& path, String& groupName, String& resourceName) const;

    /// Refuses (InvalidParametersException, source = operation) a name that is empty,
    /// absolute or has a ".." part.
    static void _checkResourceName(const String& resourceName, const String& groupName,
                                   const char* operation);

    // ---- scripts ----
    void _registerScriptLoader(ScriptLoader* loader);
    void _unregisterScriptLoader(ScriptLoader* loader);
    /// Parses the group's scripts with every registered loader (each file once per group).
    void initialiseResourceGroup(const String& name);
    void initialiseAllResourceGroups();

private:
    struct Location
    {
        String path;
        bool recursive = false;
    };
    struct ResourceGroup
    {
        String name;
        std::vector<Location> locations;
        std::set<String> parsedScripts;
    };

    /// A file a name resolves to and the location it lies in (both empty when none holds it).
    struct FoundFile
    {
        String location;
        String fileName;
    };

    const ResourceGroup* findGroup(const String& name) const;
    FoundFile findInGroup(const ResourceGroup& group, const String& resourceName) const;
    /// Finds a resource and reads it whole: the work of openResource and openResourceAsString,
    /// which fills `found` (when given) with the name, group and file.
    String readResource(const String& resourceName, const String& groupName,
                        bool searchGroupsIfNotFound, const char* operation,
                        DataStream* found) const;
    /// Groups to search for a name, in order.
    std::vector<const ResourceGroup*> searchOrder(const String& groupName, bool searchOthers) const;

    std::vector<ResourceGroup> mGroups;
    std::vector<ScriptLoader*> mScriptLoaders;
};
} // namespace Vesk
