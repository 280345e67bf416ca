/*
 * Builds a JScriptParser for the configuration this creator points at: it creates the parser, sets
 * PAC scanning from the eDisablePacParsing parameter and passes on the configuration. A creation
 * failure is logged and yields an empty pointer.
 */
#include "sockets/jinet/sniff/JScriptParserCreator.h"

#include "qdrt/log/QDLogLevel.h"
#include "qdrt/log/QDLogger.h"
#include "sockets/jinet/interface/JInetConfig.h"
#include "sockets/jinet/sniff/JScriptParser.h"

namespace sockets::jinet {

std::shared_ptr<JScriptProcessorBase> JScriptParserCreator::createProcessor() {
    JScriptParserPtr parser;
    const QDResult made = JScriptParser::create(parser);
    if (made._isQDResultError()) {
        QDLogger::log(QDLogLevel::eWarning, nullptr, nullptr, "%s: %s", __PRETTY_FUNCTION__, made.getText());
        return nullptr;
    }
    // Any value other than 0 turns PAC scanning off; INS files are parsed either way.
    parser->setPacScanAllowed(config_->getParameter(IJInetParam::eDisablePacParsing) == 0);
    parser->setConfig(config_);
    return parser;
}

}  // namespace sockets::jinet
