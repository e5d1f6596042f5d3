/*
 * With the current name empty, the comparison below gives false for every network.
 */
#include "platform/NetworkName.h"

std::string GetCurrentNetworkName()
{
    return {};
}

bool IsOtherNetwork(const std::string& network)
{
    if (network.empty())
        return false;
    const std::string current = GetCurrentNetworkName();
    return !current.empty() && current != network;
}
