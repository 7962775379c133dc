// The root object class: anything a list can own and free through a base pointer.
#pragma once

#include "SupportExport.h"

namespace rtl {

class TARNWICK_SUPPORT_EXPORT TObject {
public:
  TObject() = default;
  TObject(const TObject &) = default;
  TObject &operator=(const TObject &) = default;
  virtual ~TObject() = default;
};

} // namespace rtl
