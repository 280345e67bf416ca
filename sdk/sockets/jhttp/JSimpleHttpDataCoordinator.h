// The plain asynchronous data coordinator: a simple pre-data stage and an asynchronous body stage,
// with chunk trailers joining the response. Derived classes (the session layer's I/O coordinator)
// take the same two constructor arguments and are made through createFinal, which builds and links
// the stages around the final class. Owned by a shared pointer; scheduler thread only.
#pragma once

#include <functional>
#include <memory>

#include "qdrt/core/QDResult.h"
#include "sockets/jhttp/JHttpDataCoordinatorAsyncBase.h"
#include "sockets/jhttp/JHttpStageAsyncReadBody.h"
#include "sockets/jhttp/JSimpleHttpPreDataStage.h"

namespace sockets::jhttp {

class JSimpleHttpDataCoordinator : public JHttpDataCoordinatorAsyncBase {
public:
    // Makes the coordinator (of this class or a derived one) over the two stages it is given.
    using Factory = std::function<std::shared_ptr<JSimpleHttpDataCoordinator>(
        const JSimpleHttpPreDataStagePtr& preDataStage, const JHttpStageAsyncReadBodyPtr& bodyStage)>;

    // Makes the stages, the coordinator through factory (which must not be empty), and links them.
    // 2004 when a part cannot be made or the factory returns nothing; out is untouched on failure.
    static QDResult create(const Factory& factory, std::shared_ptr<JSimpleHttpDataCoordinator>& out);

    // create with a factory that constructs a T from the two stages.
    template <class T>
    static QDResult createFinal(std::shared_ptr<JSimpleHttpDataCoordinator>& out) {
        return create(
            [](const JSimpleHttpPreDataStagePtr& preDataStage, const JHttpStageAsyncReadBodyPtr& bodyStage) {
                return std::make_shared<T>(preDataStage, bodyStage);
            },
            out);
    }

    JSimpleHttpDataCoordinator(const JSimpleHttpPreDataStagePtr& preDataStage,
                               const JHttpStageAsyncReadBodyPtr& bodyStage);
    ~JSimpleHttpDataCoordinator() override;
};

using JSimpleHttpDataCoordinatorPtr = std::shared_ptr<JSimpleHttpDataCoordinator>;

}  // namespace sockets::jhttp
