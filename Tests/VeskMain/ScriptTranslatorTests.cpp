// Value readers and the order in which translator managers are asked.

#include "VeskScriptCompiler.h"
#include "VeskScriptTranslator.h"

#include <gtest/gtest.h>

using namespace Vesk;

namespace
{
/// The values of one property line holding the texts, with the tree that holds them.
struct Atoms
{
    // Has to live as long as the values, which are taken out of it.
    ScriptTreePtr tree;
    AbstractNodeList values;
};

// Joins the texts into a line such as "values 12 -3" and parses it, so the readers get real nodes.
// The line is a property at the top level, which the parser accepts. A text with a space in it
// would become two values.
Atoms atoms(std::initializer_list<const char*> texts)
{
    String line = "values";
    for (const char* text : texts)
        line += String(" ") + text;
    Atoms result{ScriptCompiler().parse(line, "values"), {}};
    result.values = result.tree->roots().front().asProperty().values();
    return result;
}

/// Answers for objects of one class and records what it translated.
struct KeyTranslator : ScriptTranslator, ScriptTranslatorManager
{
    // Objects of this class are claimed, and objects of other classes are left to other managers.
    explicit KeyTranslator(String k) : key(std::move(k)) {}
    void translate(ScriptCompiler*, const AbstractNodePtr& node) override
    {
        // Keeps only the name. Children are not visited.
        translated.emplace_back(node->asObject().name());
    }
    size_t getNumTranslators() const override { return 1; }
    // The object is its own manager and hands out itself. Null means that it is not responsible.
    // The type is checked first, so a property with the same word is not claimed.
    ScriptTranslator* getTranslator(const AbstractNodePtr& node) override
    {
        return node->type() == ANT_OBJECT && node->getValue() == key ? this : nullptr;
    }
    String key;
    // Names in the order of translation.
    StringVector translated;
};
} // namespace

// Each reader returns false for a text it cannot take. The variables are reused between the calls,
// so it shows when a failed call has changed one.
TEST(ScriptTranslator, ValueReaders)
{
    const Atoms held = atoms({"12", "-3", "0.5", "on", "word", "1e3"});
    const AbstractNodeList& values = held.values;
    // Dereferences the result, so it may only be used with the indices 0 to 5.
    auto at = [&](int i) { return *ScriptTranslator::getNodeAt(values, i); };

    uint32 u = 99;
    EXPECT_TRUE(ScriptTranslator::getUInt(at(0), &u));
    EXPECT_EQ(u, 12u);
    // A minus sign is refused and not wrapped to a large number, and 0.5 is refused and not cut to
    // 0. u stays at 12 both times.
    EXPECT_FALSE(ScriptTranslator::getUInt(at(1), &u));
    EXPECT_FALSE(ScriptTranslator::getUInt(at(2), &u));
    EXPECT_EQ(u, 12u);

    int i = 0;
    EXPECT_TRUE(ScriptTranslator::getInt(at(1), &i));
    EXPECT_EQ(i, -3);
    EXPECT_FALSE(ScriptTranslator::getInt(at(4), &i));

    Real r = 0;
    EXPECT_TRUE(ScriptTranslator::getReal(at(2), &r));
    EXPECT_FLOAT_EQ(r, 0.5f);
    EXPECT_TRUE(ScriptTranslator::getReal(at(5), &r));
    EXPECT_FLOAT_EQ(r, 1000.0f);
    EXPECT_FALSE(ScriptTranslator::getReal(at(4), &r));

    bool b = false;
    EXPECT_TRUE(ScriptTranslator::getBoolean(at(3), &b));
    EXPECT_TRUE(b);
    EXPECT_FALSE(ScriptTranslator::getBoolean(at(4), &b));

    String s;
    EXPECT_TRUE(ScriptTranslator::getString(at(0), &s));
    EXPECT_EQ(s, "12");
    // An index behind the last value gives the end of the list, which callers have to check before
    // they use it.
    EXPECT_TRUE(ScriptTranslator::getNodeAt(values, 6) == values.end());

    int three[3] = {7, 7, 7};
    // Only two of the six values are asked for, so the 0.5 behind them does no harm.
    EXPECT_TRUE(ScriptTranslator::getInts(values.begin(), values.end(), three, 2));
    EXPECT_EQ(three[0], 12);
    EXPECT_EQ(three[1], -3);
    // A non-integer or a short range leaves the output untouched.
    int untouched[3] = {7, 7, 7};
    // The first two values can be read and the third, 0.5, cannot. The output must therefore not
    // be written until all three are known to be good.
    EXPECT_FALSE(ScriptTranslator::getInts(values.begin(), values.end(), untouched, 3));
    EXPECT_EQ(untouched[0], 7);
    const Atoms two = atoms({"1", "2"});
    EXPECT_FALSE(ScriptTranslator::getInts(two.values.begin(), two.values.end(), untouched, 3));
}

// Checks the reader together with the function that tells how many values it used, since the two
// have to agree on where a colour ends.
TEST(ScriptTranslator, ColourReaderTakesThreeOrFourNumbers)
{
    struct Case
    {
        std::initializer_list<const char*> values;
        // With 3, a fourth number is left alone and alpha becomes 1, even if it would fit.
        int maxEntries;
        bool ok;
        ColourValue colour;
        // Tells the caller where the next value starts: of "0.1 0.2 0.3 0.4 32" the colour takes
        // 4, and 32 is left over. It is 0 when there is no colour.
        int consumed;
    } cases[] = {
        {{"0.1", "0.2", "0.3"}, 4, true, {0.1f, 0.2f, 0.3f, 1}, 3},
        {{"0.1", "0.2", "0.3", "0.4", "32"}, 4, true, {0.1f, 0.2f, 0.3f, 0.4f}, 4},
        {{"0.1", "0.2", "0.3", "0.4"}, 3, true, {0.1f, 0.2f, 0.3f, 1}, 3},
        {{"0.1", "0.2", "0.3", "x"}, 4, true, {0.1f, 0.2f, 0.3f, 1}, 3},
        {{"0.1", "0.2"}, 4, false, {}, 0},
        {{"0.1", "red", "0.3"}, 4, false, {}, 0},
    };
    for (const Case& c : cases)
    {
        const Atoms held = atoms(c.values);
        const AbstractNodeList& values = held.values;
        // No row expects this value, so it shows that a failed read has left the output alone.
        ColourValue colour(9, 9, 9, 9);
        EXPECT_EQ(ScriptTranslator::getColour(values.begin(), values.end(), &colour, c.maxEntries),
                  c.ok);
        EXPECT_EQ(ScriptTranslator::countColourEntries(values.begin(), values.end(), c.maxEntries),
                  c.consumed);
        if (c.ok)
            EXPECT_EQ(colour, c.colour);
        else
            EXPECT_EQ(colour, ColourValue(9, 9, 9, 9));
    }
}

// Two managers claim the same class, and only the one added last gets the object. A later manager
// can thus take over a class from an earlier one.
TEST(ScriptCompilerManager, NewestManagerAnswersFirst)
{
    ScriptCompilerManager manager;
    KeyTranslator older("thing"), newer("thing"), other("other");
    manager.addTranslatorManager(&older);
    manager.addTranslatorManager(&other);
    manager.addTranslatorManager(&newer);

    EXPECT_TRUE(manager.parseScript("thing A {\n}\nother B {\n}\n", "s", "General"));
    EXPECT_EQ(newer.translated, StringVector{"A"});
    EXPECT_TRUE(older.translated.empty());
    EXPECT_EQ(other.translated, StringVector{"B"});

    // Once the newer manager is removed, the older one answers for the class again.
    manager.removeTranslatorManager(&newer);
    EXPECT_TRUE(manager.parseScript("thing C {\n}\n", "s", "General"));
    EXPECT_EQ(older.translated, StringVector{"C"});
}

TEST(ScriptCompilerManager, ObjectWithoutTranslatorIsReportedAndSkipped)
{
    ScriptCompilerManager manager;
    KeyTranslator known("known");
    manager.addTranslatorManager(&known);
    // The unknown object comes first, so the name Y recorded below proves that translation went on
    // after the error.
    EXPECT_FALSE(manager.parseScript("mystery X\n{\n}\nknown Y {\n}\n", "m.material", "General"));
    const ScriptCompiler::ErrorList& errors = manager.getCompiler().getErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, ScriptCompiler::CE_OBJECTNOTALLOWED);
    EXPECT_EQ(errors[0].line, 1);
    EXPECT_EQ(errors[0].file, "m.material");
    EXPECT_EQ(known.translated, StringVector{"Y"});
}

TEST(ScriptCompilerManager, EngineExceptionInATranslatorBecomesAnErrorAndTheScriptGoesOn)
{
    struct Refusing : ScriptTranslator, ScriptTranslatorManager
    {
        void translate(ScriptCompiler*, const AbstractNodePtr&) override
        {
            // Thrown in the middle of translation. The exception must not leave parseScript, which
            // returns false instead.
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "value refused", "Refusing::translate");
        }
        size_t getNumTranslators() const override { return 1; }
        ScriptTranslator* getTranslator(const AbstractNodePtr& node) override
        {
            return node->getValue() == "refused" ? this : nullptr;
        }
    } refusing;
    KeyTranslator known("known");
    ScriptCompilerManager manager;
    manager.addTranslatorManager(&refusing);
    manager.addTranslatorManager(&known);
    EXPECT_FALSE(manager.parseScript("refused R {\n}\nknown K {\n}\n", "r.material", "General"));
    const ScriptCompiler::ErrorList& errors = manager.getCompiler().getErrors();
    ASSERT_EQ(errors.size(), 1u);
    // The exception turns into an error at the object's line, and its message is the object's
    // class in quotes followed by the description.
    EXPECT_EQ(errors[0].code, ScriptCompiler::CE_INVALIDPARAMETERS);
    EXPECT_EQ(errors[0].line, 1);
    EXPECT_EQ(errors[0].message, "'refused': value refused");
    EXPECT_EQ(known.translated, StringVector{"K"});
}
