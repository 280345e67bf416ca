#include "sockets/jscheduler/JAsyncReaderBase.h"

#include "qdrt/core/QDResultMacros.h"

namespace sockets::jscheduler {

namespace {

// The bytes and the secure flag; a failed copy leaves the target as it was.
QDResult copyBlock(const QDMemBlock& from, QDMemBlock& to) {
    QDResult assigned = to.assign(from.getData(), from.getSize());
    if (!assigned._isQDResultError()) {
        to.setSecure(from.isSecure());
    }
    return assigned;
}

}  // namespace

QDResult JAsyncReaderBase::getAttachedData(QDMemBlock& out) {
    if (attached_.getSize() == 0) {
        return QDError::eNotFound;
    }
    QD_RETURN_IF_ERROR(copyBlock(attached_, out));
    return QDError::eNoError;
}

QDResult JAsyncReaderBase::setAttachedData(const QDMemBlock& data) {
    QD_RETURN_IF_ERROR(copyBlock(data, attached_));
    return QDError::eNoError;
}

}  // namespace sockets::jscheduler
