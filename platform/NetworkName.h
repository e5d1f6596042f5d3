#pragma once

#include <string>

// The name of the network the device is on, which network connections
// compare with the network they were set up on. This platform cannot tell:
// the name is always empty, and an empty name means unknown.
std::string GetCurrentNetworkName();

// True when a connection set up on `network` must not open here: the
// network is named, the current one is known, and they differ.
bool IsOtherNetwork(const std::string& network);
