#pragma once
// Helpers shared by the program model tests.

#include "VeskException.h"

#include <gtest/gtest.h>

#include <functional>

namespace VantleTest
{
/// What an operation is expected to raise.
struct ExpectedError
{
    const char* typeName;
    int number;
    const char* source;
    const char* file;
    std::string description;
};

/// Runs the operation and checks every field of the engine exception it must raise.
inline void expectError(const std::function<void()>& operation, const ExpectedError& expected)
{
    try
    {
        operation();
        ADD_FAILURE() << "no exception; expected: " << expected.description;
    }
    catch (const Vesk::Exception& e)
    {
        EXPECT_EQ(e.getTypeName(), expected.typeName);
        EXPECT_EQ(e.getNumber(), expected.number);
        EXPECT_EQ(e.getSource(), expected.source);
        EXPECT_EQ(e.getFile(), expected.file);
        EXPECT_GT(e.getLine(), 0);
        EXPECT_EQ(e.getDescription(), expected.description);
    }
}
} // namespace VantleTest
