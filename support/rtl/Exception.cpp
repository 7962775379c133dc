// General error class.
#include "rtl/Exception.h"

namespace rtl {

Exception::Exception(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}

} // namespace rtl
