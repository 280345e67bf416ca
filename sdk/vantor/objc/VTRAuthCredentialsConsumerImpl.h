// The binding's credentials consumer: VTRAuthCredentialsConsumer over one reference to a public consumer.
#pragma once

#include <vantor/objc/VTRAuthCredentialsConsumer.h>
#include <vantor/types/RefPtr.h>

#include <memory>
#include <optional>
#include <string>

namespace vantor::objc {

class VTRAuthCredentialsConsumerImpl : public VTRAuthCredentialsConsumer {
public:
    // The fixed text of a missing consumer.
    static constexpr char kMissing[] = "The credentials consumer is NULL";

    explicit VTRAuthCredentialsConsumerImpl(
        vantor::types::RefPtr<vantor::auth::ICredentialsConsumer> consumer);

    vantor::auth::ICredentialsConsumer* get() const override { return _consumer.get(); }
    void acceptCredentials(const std::optional<std::string>& userName,
                           const std::optional<std::string>& password) override;
    void credentialsNotAvailable(const std::shared_ptr<Error>& error) override;

private:
    const vantor::types::RefPtr<vantor::auth::ICredentialsConsumer> _consumer;  // never null
};

}  // namespace vantor::objc
