// The binding's code-grant consumer: VTRAuthCodeGrantConsumer over one reference to a public consumer.
#pragma once

#include <vantor/objc/VTRAuthCodeGrantConsumer.h>
#include <vantor/types/RefPtr.h>

#include <memory>
#include <optional>
#include <string>

namespace vantor::objc {

class VTRAuthCodeGrantConsumerImpl : public VTRAuthCodeGrantConsumer {
public:
    // The fixed text of a missing consumer.
    static constexpr char kMissing[] = "The code grant consumer is NULL";

    explicit VTRAuthCodeGrantConsumerImpl(
        vantor::types::RefPtr<vantor::auth::IOAuthCodeGrantConsumer> consumer);

    vantor::auth::IOAuthCodeGrantConsumer* get() const override { return _consumer.get(); }
    bool inspectNavigation(const std::optional<std::string>& uri, std::shared_ptr<Error>* error) override;
    void grantAcquisitionFailure(const std::shared_ptr<Error>& error) override;

private:
    const vantor::types::RefPtr<vantor::auth::IOAuthCodeGrantConsumer> _consumer;  // never null
};

}  // namespace vantor::objc
