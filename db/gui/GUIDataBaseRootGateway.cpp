/*
 * Makes further gateways for other connection strings, which take over this gateway's command and
 * connection time-outs.
 */
#include "GUIDataBase.h"

std::unique_ptr<IRootGateway> TGUIDataBase::CreateGateway(const QString& connectionString) const
{
    auto gateway = std::make_unique<TGUIDataBase>(connectionString);
    gateway->fCommandTimeout = fCommandTimeout;
    gateway->fConnectionTimeout = fConnectionTimeout;
    return gateway;
}
