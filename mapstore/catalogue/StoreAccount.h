#pragma once

#include "mapstore/catalogue/MapStoreWire.h"

#include <string>

// The user's map-store account: the cloud account's identity. The store
// lists no products held yet.

// The identity text the catalogue requests carry: the cloud account's
// (CloudAccount.h), empty before anyone signed in.
std::string StoreAccountIdentity();
// The ids of the products the account holds.
ProductIds HeldStoreProducts();
