#include "VeskShaderParameter.h"
#include "VeskShaderParameterFactory.h"

#include <gtest/gtest.h>

using namespace Vesk;
using namespace Vesk::Vantle;

TEST(ConstParameter, FloatPrintsWithDecimalPoint)
{
    EXPECT_EQ(ParameterFactory::createConstParamFloat(1.0f)->toString(), "1.0");
}
