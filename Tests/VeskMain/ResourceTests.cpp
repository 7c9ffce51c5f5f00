// Resource groups (locations, look-ups, name safety, scripts) and the resource manager base.

#include "EngineCoreTestSupport.h"

#include <sys/stat.h>

namespace VeskTest
{
namespace
{
// Runs the action and turns the outcome into text: the description of the expected exception, a
// marked text for another one, or "no exception". Tests can then compare full messages, and a
// mismatch shows what really happened.
template <class ExceptionType, class Action> String messageOf(Action&& action)
{
    try
    {
        action();
    }
    catch (const ExceptionType& e)
    {
        // This handler has to stand before the general one, which would otherwise take every type
        // derived from std::exception.
        return e.getDescription();
    }
    catch (const std::exception& e)
    {
        // The prefix keeps a wrong exception type from matching, even if its message is the
        // expected one.
        return String("wrong exception: ") + e.what();
    }
    return "no exception";
}
} // namespace

using ResourceGroupTest = EngineCoreTest;

TEST_F(ResourceGroupTest, UnsafeNamesAreRefusedWithTheNameAndGroup)
{
    writeFile("media/inside.txt", "inside");
    // The file really exists beside the location, so the refusals below come from the name and not
    // from a missing file.
    writeFile("outside.txt", "outside");
    groups->addResourceLocation((scratch / "media").string(), "FileSystem", "Media");

    struct Case
    {
        String name;
        String reason;
    };
    // In "sub/../../outside.txt" the first ".." only undoes "sub" and the second one leaves the
    // location. The row with a backslash requires that character to count as a separator on this
    // platform too.
    const Case cases[] = {
        {"../outside.txt", "'..' parts"},
        {"sub/../../outside.txt", "'..' parts"},
        {"..\\outside.txt", "'..' parts"},
        {"..", "'..' parts"},
        {(scratch / "outside.txt").string(), "absolute names"},
        {"/etc/passwd", "absolute names"},
        {"", "the name is empty"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const String message =
            messageOf<InvalidParametersException>([&] { groups->openResource(c.name, "Media"); });
        // The message must quote the name. For the empty name this looks for two quotes in a row.
        EXPECT_NE(message.find("'" + c.name + "'"), String::npos) << message;
        EXPECT_NE(message.find("group 'Media'"), String::npos) << message;
        EXPECT_NE(message.find(c.reason), String::npos) << message;
        // Asking whether such a resource exists throws as well, where "no" might have been
        // expected. Callers have to be ready for that.
        EXPECT_THROW(groups->resourceExists("Media", c.name), InvalidParametersException);
    }
    // Dots inside a name part are ordinary characters.
    writeFile("media/a..b.txt", "dots");
    // The name contains ".." but only inside one part, so a plain search for two dots would refuse
    // it wrongly.
    EXPECT_EQ(groups->openResourceAsString("a..b.txt", "Media"), "dots");
}

TEST_F(ResourceGroupTest, SymbolicLinksLeadingOutsideTheLocationAreRefused)
{
    writeFile("media/inside.txt", "inside");
    writeFile("media/sub/deep.txt", "deep");
    writeFile("outside.txt", "outside");
    namespace fs = std::filesystem;
    // Here the last part of the name is itself the link that leads out.
    fs::create_symlink(scratch / "outside.txt", scratch / "media" / "escape.txt");
    // Here a folder on the way is the link. "up/outside.txt" has no ".." part, so checking the
    // name alone would let it through.
    fs::create_directory_symlink(scratch, scratch / "media" / "up");
    // A relative link target is resolved from the folder that holds the link, so this leads to
    // media/inside.txt.
    fs::create_symlink("inside.txt", scratch / "media" / "alias.txt");
    fs::create_symlink("sub/deep.txt", scratch / "media" / "deep-alias.txt");
    groups->addResourceLocation((scratch / "media").string(), "FileSystem", "Media");

    // Each name becomes a String by value, which the concatenations below rely on.
    for (const String name : {"escape.txt", "up/outside.txt"})
    {
        SCOPED_TRACE(name);
        const String file = (scratch / "media" / name).string();
        // Both names end at the same file, so one target fits both. canonical is needed because
        // the scratch path may itself run through a link, and the message shows the resolved
        // target.
        const String refused = "Resource name '" + name + "' in group 'Media' is refused: '" +
                               file + "' leads outside '" + (scratch / "media").string() +
                               "' through a symbolic link (to '" +
                               std::filesystem::canonical(scratch / "outside.txt").string() + "')";
        // Reading as text, opening as a stream and asking for existence must all give the same
        // refusal.
        EXPECT_EQ(messageOf<IOException>([&] { groups->openResourceAsString(name, "Media"); }),
                  refused);
        EXPECT_EQ(messageOf<IOException>([&] { groups->openResource(name, "Media"); }), refused);
        EXPECT_EQ(messageOf<IOException>([&] { groups->resourceExists("Media", name); }), refused);
    }
    // Links that stay inside are ordinary names.
    EXPECT_EQ(groups->openResourceAsString("alias.txt", "Media"), "inside");
    EXPECT_EQ(groups->openResourceAsString("deep-alias.txt", "Media"), "deep");
}

TEST_F(ResourceGroupTest, OnlyRegularFilesOfBoundedSizeAreRead)
{
    namespace fs = std::filesystem;
    writeFile("media/plain.txt", "plain");
    // Nothing ever opens this pipe for writing, so a plain blocking open for reading would hang
    // the test.
    ASSERT_EQ(::mkfifo((scratch / "media" / "pipe.png").c_str(), 0600), 0);
    fs::create_directories(scratch / "media" / "folder.png");
    {
        // The inner block closes the stream, leaving an empty file, before the size is changed by
        // path.
        std::ofstream huge(scratch / "media" / "huge.png");
    }
    // The length is set without writing the contents. One byte over the limit is the smallest size
    // that must be refused.
    fs::resize_file(scratch / "media" / "huge.png", ResourceGroupManager::MAX_RESOURCE_BYTES + 1);
    groups->addResourceLocation((scratch / "media").string(), "FileSystem", "Media");

    const String media = (scratch / "media").string();
    struct Case
    {
        String name;
        String error;
    } cases[] = {
        {"pipe.png", "'" + media + "/pipe.png' is not a regular file (a device, pipe or socket)"},
        {"huge.png", "'" + media + "/huge.png' is larger than the " +
                         std::to_string(ResourceGroupManager::MAX_RESOURCE_BYTES) +
                         " bytes a file may have here"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Opened without blocking: a pipe without a writer is refused, not waited on.
        EXPECT_TRUE(groups->resourceExists("Media", c.name));
        EXPECT_EQ(messageOf<IOException>([&] { groups->openResource(c.name, "Media"); }), c.error);
        EXPECT_EQ(messageOf<IOException>([&] { groups->openResourceAsString(c.name, "Media"); }),
                  c.error);
    }
    // A folder is not a file of that name.
    EXPECT_FALSE(groups->resourceExists("Media", "folder.png"));
    // Scripts are found among the regular files only, so a pipe never stops initialisation.
    EXPECT_EQ(groups->findResourceNames("Media", "*"), (StringVector{"huge.png", "plain.txt"}));
    EXPECT_EQ(groups->openResource("plain.txt", "Media")->getAsString(), "plain");
}

TEST_F(ResourceGroupTest, LocationsAreSearchedInTheGroupThenInTheOthers)
{
    writeFile("one/shared.txt", "from one");
    writeFile("two/shared.txt", "from two");
    writeFile("two/only_two.txt", "only two");
    groups->addResourceLocation((scratch / "one").string(), "FileSystem", "One");
    groups->addResourceLocation((scratch / "two").string(), "FileSystem", "Two");

    // Both groups hold a file of this name, and the group asked for wins.
    EXPECT_EQ(groups->openResourceAsString("shared.txt", "Two"), "from two");
    EXPECT_EQ(groups->openResourceAsString("shared.txt", "One"), "from one");
    EXPECT_EQ(groups->openResourceAsString("only_two.txt", "One"), "only two");
    // The stream reports the group where the file was found, not the one that was asked.
    EXPECT_EQ(groups->openResource("only_two.txt", "One")->group, "Two");
    EXPECT_EQ(groups->openResourceAsString("only_two.txt",
                                           ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME),
              "only two");
    EXPECT_EQ(groups->findGroupContainingResource("only_two.txt"), "Two");
    EXPECT_TRUE(groups->resourceExists("Two", "only_two.txt"));
    // resourceExists looks in the named group only, unlike openResource, which goes on to the
    // others by default.
    EXPECT_FALSE(groups->resourceExists("One", "only_two.txt"));
    EXPECT_TRUE(groups->resourceExistsInAnyGroup("only_two.txt"));

    // The third argument, false, keeps the search inside the named group.
    const String message = messageOf<FileNotFoundException>(
        [&] { groups->openResource("only_two.txt", "One", false); });
    EXPECT_EQ(message, "Cannot locate resource 'only_two.txt' in resource group 'One'");
    // There is no "not found" return value here. Code that is unsure should ask
    // resourceExistsInAnyGroup first.
    EXPECT_THROW(groups->findGroupContainingResource("missing.txt"), ItemIdentityException);

    // The file is still on disk, so the results below depend only on the list of locations, and
    // the removal takes effect at once.
    groups->removeResourceLocation((scratch / "two").string(), "Two");
    EXPECT_FALSE(groups->resourceExistsInAnyGroup("only_two.txt"));
    EXPECT_THROW(groups->openResource("only_two.txt", "One"), FileNotFoundException);
}

TEST_F(ResourceGroupTest, LocationsAreKeptOnceAndCreateTheirGroup)
{
    // The trailing slash is deliberate, since the path is expected back exactly as it was given.
    const String folder = (scratch / "cache/").string();
    std::filesystem::create_directories(folder);
    groups->addResourceLocation(folder, "FileSystem", "Cache", false);
    groups->addResourceLocation(folder, "FileSystem", "Cache", false);
    EXPECT_TRUE(groups->resourceGroupExists("Cache"));
    // The second identical call adds nothing, so the list has one entry.
    EXPECT_EQ(groups->getResourceLocations("Cache"), StringVector{folder});
    // The default group is there without having been created by the test.
    EXPECT_TRUE(groups->resourceGroupExists(ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME));

    EXPECT_THROW(groups->addResourceLocation(folder, "Zip", "Cache"), InvalidParametersException);
    const String file = writeFile("plain.txt", "x");
    // A path that exists but names a file is refused as a location, in contrast to a path that
    // does not exist yet.
    EXPECT_THROW(groups->addResourceLocation(file, "FileSystem", "Cache"),
                 InvalidParametersException);
    // A folder that does not exist yet is accepted and holds nothing until it is created.
    groups->addResourceLocation((scratch / "later").string(), "FileSystem", "Later");
    EXPECT_FALSE(groups->resourceExists("Later", "x.txt"));
    writeFile("later/x.txt", "now");
    // The folder was created after the location was added, so its contents must be looked up on
    // demand and not recorded at registration.
    EXPECT_EQ(groups->openResourceAsString("x.txt", "Later"), "now");
}

TEST_F(ResourceGroupTest, RecursiveLocationsAndPatterns)
{
    writeFile("lib/a.material", "");
    writeFile("lib/deeper/b.material", "");
    writeFile("lib/deeper/c.program", "");
    // The same folder is added to two groups that differ only in the last argument, which turns on
    // the search in subfolders.
    groups->addResourceLocation((scratch / "lib").string(), "FileSystem", "Flat", false);
    groups->addResourceLocation((scratch / "lib").string(), "FileSystem", "Deep", true);

    EXPECT_EQ(groups->findResourceNames("Flat", "*.material"), StringVector{"a.material"});
    EXPECT_EQ(groups->findResourceNames("Deep", "*.material"),
              (StringVector{"a.material", "deeper/b.material"}));
    // "?" stands for one character, so it can match "c.program" but not "deeper/c.program". The
    // pattern is therefore tested against the last part, while the result keeps its folder.
    EXPECT_EQ(groups->findResourceNames("Deep", "?.program"), StringVector{"deeper/c.program"});
    // In a recursive location the bare file name is enough, even though the file lies in a
    // subfolder.
    EXPECT_TRUE(groups->resourceExists("Deep", "b.material"));
    EXPECT_FALSE(groups->resourceExists("Flat", "b.material"));
    // Without recursion the file is still reachable, but only with its folder spelled out.
    EXPECT_TRUE(groups->resourceExists("Flat", "deeper/b.material"));
}

TEST_F(ResourceGroupTest, PathsMapBackToTheirLocation)
{
    const String cache = (scratch / "cache").string() + "/";
    std::filesystem::create_directories(cache);
    groups->addResourceLocation(cache, "FileSystem", "ShaderCache");
    writeFile("cache/123_VS.testlang", "source");

    String group, name;
    // The group and the rest of the path come back through the last two arguments. They are
    // checked only after success, hence the fatal assertion.
    ASSERT_TRUE(groups->_resolveLocationPath(cache + "123_VS.testlang", group, name));
    EXPECT_EQ(group, "ShaderCache");
    EXPECT_EQ(name, "123_VS.testlang");
    EXPECT_FALSE(groups->_resolveLocationPath((scratch / "elsewhere.txt").string(), group, name));
    // The text starts with the location's path but leads out of it, so comparing prefixes alone
    // would give the wrong answer.
    EXPECT_FALSE(groups->_resolveLocationPath(cache + "../escape.txt", group, name));
}

namespace
{
// Records each script it is given instead of parsing it. Several loaders can write into one log,
// which makes the order between them visible.
class RecordingLoader : public ScriptLoader
{
public:
    RecordingLoader(String pattern, Real order, std::vector<String>& log)
        : mPatterns{std::move(pattern)}, mOrder(order), mLog(log)
    {
    }
    const StringVector& getScriptPatterns() const override { return mPatterns; }
    void parseScript(DataStreamPtr& stream, const String& groupName) override
    {
        // An entry reads like "Scripts:x.program=X", so group, name and contents are checked
        // together.
        mLog.push_back(groupName + ":" + stream->name + "=" + stream->getAsString());
    }
    Real getLoadingOrder() const override { return mOrder; }

private:
    StringVector mPatterns;
    Real mOrder;
    // Held by reference, so the vector must outlive the loader.
    std::vector<String>& mLog;
};
} // namespace

TEST_F(ResourceGroupTest, InitialisingAGroupParsesEachScriptOnceInLoaderOrder)
{
    // b is written before a, so the expected order a, b cannot come from the order of creation.
    writeFile("scripts/b.material", "B");
    writeFile("scripts/a.material", "A");
    writeFile("scripts/x.program", "X");
    groups->addResourceLocation((scratch / "scripts").string(), "FileSystem", "Scripts");
    std::vector<String> parsed;
    // The loader with order 100 is registered before the one with order 50. The programs must
    // still come first, which shows that the number decides and not the registration.
    RecordingLoader materialsLoader("*.material", 100, parsed);
    RecordingLoader programLoader("*.program", 50, parsed);
    groups->_registerScriptLoader(&materialsLoader);
    groups->_registerScriptLoader(&programLoader);

    groups->initialiseResourceGroup("Scripts");
    // This covers "Scripts" a second time. A group that is already initialised must not be parsed
    // again, so the log keeps three entries.
    groups->initialiseAllResourceGroups();
    EXPECT_EQ(parsed, (std::vector<String>{"Scripts:x.program=X", "Scripts:a.material=A",
                                           "Scripts:b.material=B"}));
    // The loaders are local objects registered by address, so they have to be taken out before the
    // test ends.
    groups->_unregisterScriptLoader(&materialsLoader);
    groups->_unregisterScriptLoader(&programLoader);
    EXPECT_THROW(groups->initialiseResourceGroup("Nowhere"), ItemIdentityException);
}

using ResourceManagerTest = EngineCoreTest;

TEST_F(ResourceManagerTest, NamesAreUniqueAndLookUpsRespectTheGroup)
{
    MaterialPtr brick = materials->create("Brick", "Walls");
    // Names are unique across all groups, not within one, and the message tells which group
    // already holds the name.
    const String message =
        messageOf<ItemIdentityException>([&] { materials->create("Brick", "General"); });
    EXPECT_EQ(message, "Material with the name 'Brick' already exists (group 'Walls'); cannot "
                       "create it in group 'General'");

    EXPECT_EQ(materials->getByName("Brick"), brick);
    EXPECT_EQ(materials->getByName("Brick", "Walls"), brick);
    // The group narrows the look-up: a resource of that name in another group counts as not found.
    EXPECT_EQ(materials->getByName("Brick", "General"), nullptr);
    EXPECT_EQ(materials->getByHandle(brick->getHandle()), brick);
    EXPECT_TRUE(materials->resourceExists("Brick"));
    EXPECT_FALSE(materials->resourceExists("Stone"));

    materials->remove("Brick", "General"); // wrong group: nothing happens
    EXPECT_TRUE(materials->resourceExists("Brick"));
    materials->remove("Brick");
    EXPECT_FALSE(materials->resourceExists("Brick"));
    // Removal must clear the look-up by handle as well as the one by name.
    EXPECT_EQ(materials->getByHandle(brick->getHandle()), nullptr);
    EXPECT_EQ(brick->getName(), "Brick"); // the holder keeps a valid object
    materials->remove("Brick");           // removing again is harmless
}

TEST_F(ResourceManagerTest, TheResourceSystemKeepsAFixedNumberOfReferences)
{
    // The returned pointer is dropped at once, so it does not add to the count taken below.
    materials->create("Counted", "General");
    MaterialPtr holder = materials->getByName("Counted");
    // The manager side holds a fixed number of references and the added 1 is holder. Code can thus
    // tell an unused resource by its count, so storing one more internal reference means changing
    // the constant.
    EXPECT_EQ(holder.use_count(), ResourceGroupManager::RESOURCE_SYSTEM_NUM_REFERENCE_COUNTS + 1);
    materials->remove("Counted");
    // After removal holder is the last owner, so no internal table may keep a reference.
    EXPECT_EQ(holder.use_count(), 1);
}

// Removing by handle, unloading everything (the resources stay registered), destroying a
// resource group (the default group is emptied, never removed), and the log registry.
TEST_F(ResourceManagerTest, RemovalByHandleUnloadingGroupsAndLogs)
{
    // This program is loaded so that unloadAll has something to undo.
    makeProgram("kept_VS", "")->load();
    HighLevelGpuProgramPtr dropped = makeProgram("dropped_VS", "");
    // dropped still owns the program after this, which is why its handle can be read again for the
    // second removal.
    programs->remove(dropped->getHandle());
    EXPECT_FALSE(programs->resourceExists("dropped_VS"));
    programs->remove(dropped->getHandle()); // a stale handle is harmless
    // Only kept_VS is left. The fixture must therefore not register programs of its own.
    EXPECT_EQ(programs->getResources().size(), 1u);
    EXPECT_EQ(programs->getResourceType(), "HighLevelGpuProgram");
    programs->unloadAll();
    // Fatal, because the next line dereferences the result of the look-up.
    ASSERT_TRUE(programs->resourceExists("kept_VS"));
    EXPECT_FALSE(programs->getByName("kept_VS")->isLoaded());

    const String folder = scratch.string();
    // Both groups get a location, so the test can compare what destroying does to an ordinary
    // group and to the default one.
    groups->addResourceLocation(folder, "FileSystem", "Levels");
    groups->addResourceLocation(folder, "FileSystem",
                                ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    groups->destroyResourceGroup("Levels");
    EXPECT_FALSE(groups->resourceGroupExists("Levels"));
    groups->destroyResourceGroup(ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    EXPECT_TRUE(groups->resourceGroupExists(ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME));
    // The default group survives but loses its locations, so it has to be filled again before use.
    EXPECT_TRUE(
        groups->getResourceLocations(ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME).empty());
    groups->destroyResourceGroup("never made"); // harmless

    // This log comes from the fixture and is the default one until it is destroyed below.
    Log* first = log->getLog("EngineCoreTest.log");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getName(), "EngineCoreTest.log");
    Log* second = log->createLog("Second.log");
    EXPECT_EQ(log->getLog("Second.log"), second);
    EXPECT_EQ(log->getLog("None.log"), nullptr);
    log->destroyLog("EngineCoreTest.log");
    EXPECT_EQ(log->getLog("EngineCoreTest.log"), nullptr);
    EXPECT_EQ(log->getDefaultLog(), second) << "the default passes to a remaining log";
    // Destroying a log that does not exist must pass without an exception.
    log->destroyLog("None.log");
}
} // namespace VeskTest
