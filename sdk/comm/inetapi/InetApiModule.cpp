/*
 * Holds the module's process-wide state: the table of real lower-layer entry points, a not-running
 * flag, and the table currently in force.
 */
#include "comm/inetapi/InetApiModule.h"

#include "comm/io/ffo/FFOModule.h"
#include "sockets/jinet/interface/JInetInterface.h"
#include "sockets/jscheduler/JSchedulerInterface.h"

namespace InetAPI {

namespace JInetInterface = sockets::jinet::JInetInterface;
namespace JSchedulerInterface = sockets::jscheduler::JSchedulerInterface;

// Aggregate initialisation fills the fields by position, so this list must follow the field order
// in EntryPoints.
const InetApiModule::EntryPoints InetApiModule::kRealEntryPoints = {
    JSchedulerInterface::initialize,
    JSchedulerInterface::shutdown,
    JInetInterface::initialize,
    JInetInterface::shutdown,
    JInetInterface::createDefaultInstaller,
    JInetInterface::createInstance,
    JInetInterface::getInstance,
    JInetInterface::getParams,
    JInetInterface::installService,
    JInetInterface::destroyInstance,
    JInetInterface::createHttpsInstaller,
    JInetInterface::createJediInstaller,
    JInetInterface::createSslInstaller,
    JInetInterface::createUdpInstaller,
    comm::io::ffo::initialize,
    comm::io::ffo::shutdown,
};

bool InetApiModule::initialized_ = false;
// This is a copy, so a test peer can overwrite single entries while kRealEntryPoints keeps the
// real ones. It is defined after that table in this file, so the table is already filled when it
// is copied.
InetApiModule::EntryPoints InetApiModule::entryPoints_ = InetApiModule::kRealEntryPoints;

}  // namespace InetAPI
