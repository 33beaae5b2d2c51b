#pragma once
// The program object behind a script TComponent. A host class derived from TComponent attaches an object
// of a class derived from this one (as a ComponentHost pointer), so that TComponent's own members work
// on it as well.
#include <cstdint>
#include <memory>
#include <string>

namespace orv::script {

struct ComponentHost {
  virtual ~ComponentHost() = default;
  std::string name;
  int64_t tag = 0;
  std::weak_ptr<void> owner;
};

}  // namespace orv::script
