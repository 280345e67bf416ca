/*
 * Builds one request body out of several uploads. HttpBodyComposer makes one CompositeBodyUploader
 * at initialize and passes each added part on to it, but only once the part has been cast to the
 * internal upload interface. The uploader appends each part's source reader to a
 * JAsyncCompositeReader and keeps the part, so holds can walk nested composites and refuse cycles.
 * getBodyUpload hands out that same uploader, so parts added later still join a body already given
 * away. initialize must come first: before it, addPart and getBodyUpload answer
 * ePreconditionFailed.
 */
#include "comm/http/HttpBodyComposer.h"

#include <new>

#include "comm/http/HttpSourceReader.h"
#include "qdrt/core/QDResultCode.h"
#include "qdrt/core/QDResultMacros.h"

namespace comm::http {

QDResult HttpBodyComposer::initialize() {
    try {
        // A second initialize drops only this composer's hold on the earlier uploader. Anyone
        // holding the earlier body keeps it, with its parts.
        uploader_ = std::make_shared<CompositeBodyUploader>();
    } catch (const std::bad_alloc&) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    // If this fails, uploader_ stays set but has no reader, so the uploader's own addPart answers
    // ePreconditionFailed.
    QD_RETURN_IF_ERROR(uploader_->initialize());
    return QDError::eNoError;
}

QDResult HttpBodyComposer::addPart(const IHttpBodyUploadPtr& part) {
    if (uploader_ == nullptr) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    // The cast yields null both for a null part and for an upload that is not
    // IHttpBodyUploadInternal. The check below refuses both with eBadParameter.
    const IHttpBodyUploadInternalPtr internal = std::dynamic_pointer_cast<IHttpBodyUploadInternal>(part);
    QD_CHECK_PARAMETER(internal != nullptr);
    QD_RETURN_IF_ERROR(uploader_->addPart(internal));
    return QDError::eNoError;
}

QDResult HttpBodyComposer::getBodyUpload(IHttpBodyUploadPtr& upload) {
    if (uploader_ == nullptr) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    // The uploader itself is shared, not a snapshot of it.
    upload = uploader_;
    return QDError::eNoError;
}

QDResult HttpBodyComposer::CompositeBodyUploader::initialize() {
    try {
        reader_ = std::make_shared<sockets::jscheduler::JAsyncCompositeReader>();
    } catch (const std::bad_alloc&) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    return QDError::eNoError;
}

QDResult HttpBodyComposer::CompositeBodyUploader::addPart(const IHttpBodyUploadInternalPtr& part) {
    if (reader_ == nullptr) {
        return QD_ERROR_RETURNED(QDError::ePreconditionFailed);
    }
    QD_CHECK_PARAMETER(part != nullptr);
    const sockets::jscheduler::IAsyncSourceReaderPtr source = part->getSourceReader();
    // The composite reader must never be asked to read or size an absent part.
    if (source == nullptr) {
        // Such parts are also left out of parts_, so holds never visits them.
        return QDError::eNoError;
    }
    const auto* composite = dynamic_cast<const CompositeBodyUploader*>(part.get());
    // Refuses cycles. Example: A holds B, and B now adds A's body. A's reader is not B's, but A's
    // part B is composite, and B->holds(B.reader_) is true.
    QD_CHECK_PARAMETER(composite == nullptr ? source != reader_ : !composite->holds(reader_));
    try {
        // The reservation comes before addReader so that push_back cannot throw after the source
        // has joined the composite reader. This keeps reader_ and parts_ in step.
        parts_.reserve(parts_.size() + 1);
    } catch (const std::bad_alloc&) {
        return QD_ERROR_RETURNED(QDError::eNoMemory);
    }
    QD_RETURN_IF_ERROR(reader_->addReader(source));
    parts_.push_back(part);
    return QDError::eNoError;
}

bool HttpBodyComposer::CompositeBodyUploader::holds(
    const sockets::jscheduler::IAsyncSourceReaderPtr& source) const {
    if (source == reader_) {
        return true;
    }
    for (const IHttpBodyUploadInternalPtr& part : parts_) {
        const auto* composite = dynamic_cast<const CompositeBodyUploader*>(part.get());
        // Composite parts are searched recursively; a plain part compares only its own source.
        if (composite != nullptr ? composite->holds(source) : part->getSourceReader() == source) {
            return true;
        }
    }
    return false;
}

QDResult HttpBodyComposer::CompositeBodyUploader::createBodyReader(IHttpBodyReaderPtr& reader) {
    // Each call makes a new reader, but all of them wrap the one shared composite reader.
    QD_RETURN_IF_ERROR(HttpSourceReader::create(reader_, reader));
    return QDError::eNoError;
}

sockets::jscheduler::IAsyncSourceReaderPtr HttpBodyComposer::CompositeBodyUploader::getSourceReader() {
    return reader_;
}

}  // namespace comm::http
