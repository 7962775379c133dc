// The root object class: anything a list can own and free through a base pointer.
#pragma once

namespace rtl {

class TObject {
public:
  TObject() = default;
  TObject(const TObject &) = default;
  TObject &operator=(const TObject &) = default;
  virtual ~TObject() = default;
};

} // namespace rtl
