#pragma once
// The engine's reference-counted handle. A plain alias keeps interop with the standard library
// and gives use_count() for the resource system's reference-count rule.

#include <memory>

namespace Vesk
{
template <class T> using SharedPtr = std::shared_ptr<T>;
} // namespace Vesk
