#include "qdrt/core/QDRequireException.h"

#include <boost/throw_exception.hpp>

// Out of line, so that the type information lives in one object file.
QDRequireException::~QDRequireException() = default;

void QDRequireException::raise(const QDRequireException& exception) {
    boost::throw_exception(exception);
}
