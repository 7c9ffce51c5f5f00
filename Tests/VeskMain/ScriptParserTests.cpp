// The block grammar: tokens, the abstract tree with files and lines, and the errors of broken
// scripts. No translators are involved here.

#include "VeskScriptCompiler.h"
#include "VeskScriptTranslator.h"

#include <gtest/gtest.h>

using namespace Vesk;

namespace
{
// The type check does not stop the test: a wrong node is recorded as a failure and then converted
// all the same.
ObjectAbstractNode asObject(const AbstractNode& node)
{
    EXPECT_EQ(node.type(), ANT_OBJECT);
    return node.asObject();
}

// Works like asObject, for properties.
PropertyAbstractNode asProperty(const AbstractNode& node)
{
    EXPECT_EQ(node.type(), ANT_PROPERTY);
    return node.asProperty();
}

// Copies the text of each value, so a whole value list can be compared at once. Whether a word
// stood in quotes is lost here and has to be checked on the atom.
StringVector words(const AbstractNodeList& values)
{
    StringVector result;
    for (const AbstractNode& value : values)
        result.emplace_back(value.getValue());
    return result;
}

// Joins the formatted errors, one on each line, for the failure messages.
String describe(const ScriptCompiler::ErrorList& errors)
{
    String text;
    for (const ScriptCompiler::Error& error : errors)
        text += ScriptCompiler::formatError(error) + "\n";
    return text;
}
} // namespace

// Walks one nested script from the root down and checks class, name, values, line and parent on
// the way. The comments in the script stand where they could upset the line count or the split
// into properties.
TEST(ScriptParser, BuildsObjectsAndPropertiesWithFileLineAndParent)
{
    const String script = "// leading comment\n"
                          "material Brick/Wall extra\n"
                          "{\n"
                          "    receive_shadows on /* inline */ \n"
                          "    technique {\n"
                          "        pass\n"
                          "        {\n"
                          "            texture_unit { texture \"my brick.png\" 2d }\n"
                          "            /* a comment\n"
                          "               over lines */ lighting off\n"
                          "            vantle_system { lighting_stage per_pixel }\n"
                          "        }\n"
                          "    }\n"
                          "}\n";
    ScriptCompiler compiler;
    // Keep the tree in scope while its nodes are used, since it is what holds them.
    const ScriptTreePtr tree = compiler.parse(script, "wall.material");
    ASSERT_TRUE(compiler.getErrors().empty()) << describe(compiler.getErrors());
    ASSERT_EQ(tree->roots().size(), 1u);

    const ObjectAbstractNode material = asObject(tree->roots().front());
    EXPECT_EQ(material.cls(), "material");
    EXPECT_EQ(material.name(), "Brick/Wall");
    // The first word after the class is the object's name, and only the words behind it become
    // values.
    EXPECT_EQ(words(material.values()), StringVector{"extra"});
    EXPECT_EQ(material.file(), "wall.material");
    EXPECT_EQ(material.line(), 2u);
    // A root has no parent, and the empty handle tests as false.
    EXPECT_FALSE(material.parent());
    ASSERT_EQ(material.children().size(), 2u);

    const PropertyAbstractNode shadows = asProperty(material.children().front());
    EXPECT_EQ(shadows.name(), "receive_shadows");
    EXPECT_EQ(words(shadows.values()), StringVector{"on"});
    EXPECT_EQ(shadows.line(), 4u);
    // Parent links lead from the value to its property and from there to the object. Two handles
    // compare equal when they stand for the same node.
    EXPECT_TRUE(shadows.parent() == material);
    EXPECT_TRUE(shadows.values().front().parent() == shadows);
    EXPECT_EQ(shadows.values().front().type(), ANT_ATOM);

    const ObjectAbstractNode technique = asObject(material.children().at(1));
    // With the brace directly after the class there is no name, which is an empty text and not an
    // error.
    EXPECT_EQ(technique.name(), "");
    EXPECT_EQ(technique.line(), 5u);
    const ObjectAbstractNode pass = asObject(technique.children().front());
    EXPECT_EQ(pass.line(), 6u);
    EXPECT_TRUE(pass.parent() == technique);
    ASSERT_EQ(pass.children().size(), 3u);

    auto child = pass.children().begin();
    const ObjectAbstractNode unit = asObject(*child++);
    ASSERT_EQ(unit.children().size(), 1u);
    const PropertyAbstractNode texture = asProperty(unit.children().front());
    // The quotes keep "my brick.png" together as one value and are not part of its text. Only the
    // quoted flag still tells of them.
    EXPECT_EQ(words(texture.values()), (StringVector{"my brick.png", "2d"}));
    EXPECT_TRUE(texture.values().front().asAtom().quoted());
    EXPECT_EQ(texture.line(), 8u);

    const PropertyAbstractNode lighting = asProperty(*child++);
    EXPECT_EQ(lighting.name(), "lighting");
    EXPECT_EQ(lighting.line(), 10u);

    const ObjectAbstractNode section = asObject(*child);
    // The parser knows no class names. A word with a brace after it is an object, whatever the
    // word is.
    EXPECT_EQ(section.cls(), "vantle_system");
    EXPECT_EQ(section.line(), 11u);
    EXPECT_EQ(words(asProperty(section.children().front()).values()), StringVector{"per_pixel"});
}

TEST(ScriptParser, PropertiesEndAtTheLineEndAndQuotesUnescape)
{
    ScriptCompiler compiler;
    // The lines cover a property ended by the line break, escaped quotes inside a quoted word, a
    // comment directly after a word, which ends it, and braces that need no space before them.
    const ScriptTreePtr tree = compiler.parse("a {\n one 1 2\n two \"say \\\"hi\\\"\" x//c\n"
                                              " three{}\n}\n",
                                              "s");
    ASSERT_TRUE(compiler.getErrors().empty()) << describe(compiler.getErrors());
    const ObjectAbstractNode a = asObject(tree->roots().front());
    ASSERT_EQ(a.children().size(), 3u);
    auto child = a.children().begin();
    EXPECT_EQ(words(asProperty(*child++).values()), (StringVector{"1", "2"}));
    EXPECT_EQ(words(asProperty(*child++).values()), (StringVector{"say \"hi\"", "x"}));
    EXPECT_EQ(asObject(*child).cls(), "three");
    EXPECT_TRUE(asObject(*child).children().empty());
}

// Each row breaks a script in one way. Only the first error is compared, so a row may cause
// further ones.
TEST(ScriptParser, BrokenScriptsReportCodeFileAndLine)
{
    struct Case
    {
        const char* what;
        // A String and not a plain pointer, because the binary row contains zero bytes and needs
        // its length of 9. Its literal is split after \x7f, since the E that follows would
        // otherwise be read as another hex digit.
        String text;
        uint32 code;
        int line;
    } cases[] = {
        {"missing brace", "material A\n{\n  technique\n  {\n  }\n",
         ScriptCompiler::CE_CLOSEBRACEEXPECTED, 1},
        {"unterminated comment", "material A\n{\n /* open\n}\n",
         ScriptCompiler::CE_UNTERMINATEDCOMMENT, 3},
        {"unterminated string", "material A\n{\n x \"brick.png\n}\n",
         ScriptCompiler::CE_UNTERMINATEDSTRING, 3},
        {"stray closing brace", "a\n{\n}\n}\n", ScriptCompiler::CE_UNEXPECTEDTOKEN, 4},
        {"brace without class", "a\n{\n  { x 1 }\n}\n", ScriptCompiler::CE_UNEXPECTEDTOKEN, 3},
        {"quoted class", "\"a\" {\n}\n", ScriptCompiler::CE_UNEXPECTEDTOKEN, 1},
        {"binary file",
         String("\x7f"
                "ELF\x02\x01\n\x00\x00",
                9),
         ScriptCompiler::CE_INVALIDCHARACTER, 1},
        {"control byte late", "a {\n b 1\n c \x01\n}\n", ScriptCompiler::CE_INVALIDCHARACTER, 3},
        {"empty file", "", ScriptCompiler::CE_EMPTYSCRIPT, 1},
        {"only comments", "// nothing\n/* here */\n", ScriptCompiler::CE_EMPTYSCRIPT, 1},
        {"top-level property", "ambient 1 1 1\n", ScriptCompiler::CE_UNKNOWNPROPERTY, 1},
    };
    for (const Case& c : cases)
    {
        ScriptCompiler compiler;
        // compile() is called and not parse(), because a property at the top level gets through
        // the parser and is only refused afterwards.
        compiler.compile(c.text, "broken.material", "General");
        ASSERT_FALSE(compiler.getErrors().empty()) << c.what;
        const ScriptCompiler::Error& error = compiler.getErrors().front();
        EXPECT_EQ(error.code, c.code) << c.what << "\n" << describe(compiler.getErrors());
        EXPECT_EQ(error.line, c.line) << c.what;
        EXPECT_EQ(error.file, "broken.material") << c.what;
    }
}

TEST(ScriptParser, ParsingGoesOnAfterAnError)
{
    ScriptCompiler compiler;
    const ScriptTreePtr tree = compiler.parse("a {\n x \"open\n y 2\n}\n}\nb {\n z 3\n}\n", "s");
    ASSERT_EQ(compiler.getErrors().size(), 2u) << describe(compiler.getErrors());
    EXPECT_EQ(compiler.getErrors()[0].code, ScriptCompiler::CE_UNTERMINATEDSTRING);
    EXPECT_EQ(compiler.getErrors()[1].line, 5);
    ASSERT_EQ(tree->roots().size(), 2u);
    EXPECT_EQ(asObject(tree->roots().at(1)).name(), "");
    EXPECT_EQ(asObject(tree->roots().at(1)).cls(), "b");
    // Both x, with its broken string, and y are kept.
    EXPECT_EQ(asObject(tree->roots().front()).children().size(), 2u);
}

// The depth limit must stop the parser long before 100000 levels could use up the stack.
TEST(ScriptParser, DeepNestingIsCutOffWithoutExhaustingTheStack)
{
    String script;
    for (int i = 0; i < 100000; ++i)
        script += "a {\n";
    ScriptCompiler compiler;
    const ScriptTreePtr tree = compiler.parse(script, "deep");
    ASSERT_FALSE(compiler.getErrors().empty());
    EXPECT_EQ(compiler.getErrors().front().code, ScriptCompiler::CE_UNEXPECTEDTOKEN);
    // Each level takes one line, so the first object beyond the limit is on line MAX_NESTING + 1.
    // None of the blocks is closed, so only the first error is looked at.
    EXPECT_EQ(compiler.getErrors().front().line, ScriptParser::MAX_NESTING + 1);
}

TEST(ScriptParser, LexerErrorsComeBeforeGrammarErrors)
{
    ScriptCompiler compiler;
    compiler.parse("}\na {\n x \"open\n}\n", "s");
    ASSERT_EQ(compiler.getErrors().size(), 2u) << describe(compiler.getErrors());
    EXPECT_EQ(compiler.getErrors()[0].code, ScriptCompiler::CE_UNTERMINATEDSTRING);
    EXPECT_EQ(compiler.getErrors()[0].line, 3);
    EXPECT_EQ(compiler.getErrors()[1].code, ScriptCompiler::CE_UNEXPECTEDTOKEN);
    EXPECT_EQ(compiler.getErrors()[1].line, 1);
}

TEST(ScriptParser, TextsOfEveryLengthReadBackWhole)
{
    // Lengths around the text pool's chunk and own-chunk sizes, quoted with and without
    // escapes, one after the other so that texts meet chunk ends.
    const size_t lengths[] = {1, 4095, 4096, 4097, 9000, 16383, 16384, 16385, 100000, 2, 12000};
    String script = "a {\n";
    std::vector<String> expected;
    for (size_t i = 0; i < std::size(lengths); ++i)
    {
        // Each length has its own letter, from a to k, so a text mixed up with its neighbour is
        // noticed even where the length is right.
        const String word(lengths[i], char('a' + i));
        // True for the indices 2, 5 and 8, which are the lengths 4096, 16383 and 100000.
        const bool escaped = i % 3 == 2;
        // An escaped text is the word twice with a quote between, so 4096 turns into 8193
        // characters once the backslash is removed.
        expected.push_back(escaped ? word + "\"" + word : word);
        // Each property holds a short word, the quoted text and the same word without quotes, so
        // both kinds of long text are stored right after each other.
        script += " p" + std::to_string(i) + " x \"" + (escaped ? word + "\\\"" + word : word) +
                  "\" " + word + "\n";
    }
    script += "}\n";
    ScriptCompiler compiler;
    const ScriptTreePtr tree = compiler.parse(script, "long");
    ASSERT_TRUE(compiler.getErrors().empty()) << describe(compiler.getErrors());
    const ObjectAbstractNode a = asObject(tree->roots().front());
    ASSERT_EQ(a.children().size(), std::size(lengths));
    size_t i = 0;
    for (const AbstractNode& child : a.children())
    {
        const StringVector values = words(asProperty(child).values());
        ASSERT_EQ(values.size(), 3u);
        EXPECT_EQ(values[0], "x");
        EXPECT_EQ(values[1], expected[i]) << lengths[i];
        EXPECT_EQ(values[2], String(lengths[i], char('a' + i))) << lengths[i];
        EXPECT_EQ(child.line(), i + 2);
        ++i;
    }
}

TEST(ScriptParser, QuotedWordsWithEscapesFollowingEachOtherKeepTheirOwnText)
{
    ScriptCompiler compiler;
    // After the C++ escapes are resolved, the script has one escaped quote in the first value and
    // one escaped backslash in the second. Neither may overwrite the other when it is unescaped.
    const ScriptTreePtr tree = compiler.parse("\"no\" {\n}\nx \"a\\\"b\" \"c\\\\d\" e\n", "s");
    ASSERT_EQ(compiler.getErrors().size(), 1u);
    EXPECT_EQ(compiler.getErrors()[0].message, "\"no\" in quotes where an object class belongs");
    // The block with the quoted class is dropped together with its braces, so x is the only root.
    ASSERT_EQ(tree->roots().size(), 1u);
    const PropertyAbstractNode x = asProperty(tree->roots().front());
    EXPECT_EQ(words(x.values()), (StringVector{"a\"b", "c\\d", "e"}));
    EXPECT_TRUE(x.values().at(1).asAtom().quoted());
    EXPECT_FALSE(x.values().at(2).asAtom().quoted());
    EXPECT_TRUE(x.values().at(2).parent() == x);
    EXPECT_EQ(x.values().at(2).line(), 3u);
}

// "too deep 1 2 3" only turns out to be an object at its brace, after its words have been read.
// Skipping it must also drop those words, or they would end up among the values of the property
// that follows.
TEST(ScriptParser, ASkippedDeepObjectLeavesTheValuesAroundItIntact)
{
    String script;
    for (int i = 0; i < ScriptParser::MAX_NESTING; ++i)
        script += "a {\n";
    script += "too deep 1 2 3 {\n inner 4\n}\nafter 5 6\n";
    // Closes exactly the levels opened above. The skip has to take the closing brace of its own
    // block with it, otherwise one brace would be left over here and reported.
    for (int i = 0; i < ScriptParser::MAX_NESTING; ++i)
        script += "}\n";
    ScriptCompiler compiler;
    const ScriptTreePtr tree = compiler.parse(script, "deep");
    ASSERT_EQ(compiler.getErrors().size(), 1u) << describe(compiler.getErrors());
    EXPECT_EQ(compiler.getErrors()[0].message,
              "object 'too' nested deeper than 64 levels; the block is skipped");
    ObjectAbstractNode innermost = asObject(tree->roots().front());
    // The root is already level 1, so one step fewer than the limit leads to the innermost object.
    for (int depth = 1; depth < ScriptParser::MAX_NESTING; ++depth)
        innermost = asObject(innermost.children().front());
    ASSERT_EQ(innermost.children().size(), 1u);
    const PropertyAbstractNode after = asProperty(innermost.children().front());
    EXPECT_EQ(after.name(), "after");
    EXPECT_EQ(words(after.values()), (StringVector{"5", "6"}));
}

// The context belongs to the node and not to the handle, so what is set through one handle is seen
// through another.
TEST(ScriptParser, AContextIsTheNodesWhicheverHandleReachesIt)
{
    ScriptCompiler compiler;
    const ScriptTreePtr tree = compiler.parse("a {\n b {\n  c 1\n }\n}\n", "s");
    const ObjectAbstractNode b = asObject(asObject(tree->roots().front()).children().front());
    // b is const, yet its context can be changed, because the handle only refers to the node.
    b.context() = Any(7);
    const AbstractNode c = b.children().front();
    EXPECT_EQ(any_cast<int>(c.parent().context()), 7);
    // Neither the parent nor the child of b takes over its context.
    EXPECT_FALSE(tree->roots().front().context().has_value());
    EXPECT_FALSE(c.context().has_value());
}

TEST(ScriptCompiler, ErrorsReachTheListenerAndFormatWithWhere)
{
    // Declared before the compiler, so it outlives the compiler that is given its address.
    struct Recorder : ScriptCompilerListener
    {
        std::vector<uint32> codes;
        void handleError(ScriptCompiler*, uint32 code, const String&, int, const String&) override
        {
            codes.push_back(code);
        }
    } recorder;
    ScriptCompiler compiler;
    compiler.setListener(&recorder);
    // No script is parsed. The error is added by hand, so that the listener call and the formatted
    // text can be checked alone.
    compiler.addError(ScriptCompiler::CE_NUMBEREXPECTED, "a.material", 12, "'red' in diffuse");
    // The plain 1 pins the number of the code, which is also part of the formatted text.
    EXPECT_EQ(recorder.codes, std::vector<uint32>{1});
    EXPECT_EQ(ScriptCompiler::formatError(compiler.getErrors().front()),
              "a.material(12): number expected (code 1): 'red' in diffuse");
    EXPECT_STREQ(ScriptCompiler::formatErrorCode(ScriptCompiler::CE_FEWERPARAMETERSEXPECTED),
                 "fewer parameters expected");
    // Codes are given as plain numbers here, so renumbering them fails the test. An unknown number
    // gets a fallback text.
    EXPECT_STREQ(ScriptCompiler::formatErrorCode(7), "invalid parameters");
    EXPECT_STREQ(ScriptCompiler::formatErrorCode(9), "unexpected token");
    EXPECT_STREQ(ScriptCompiler::formatErrorCode(999), "unknown error");
}
