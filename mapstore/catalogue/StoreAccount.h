#pragma once

#include "mapstore/catalogue/MapStoreWire.h"

#include <string>

// The user's map-store account: the cloud account's identity, and the
// products it holds as the store last reported them.

// The identity text the catalogue requests carry: the cloud account's
// (CloudAccount.h), empty before anyone signed in.
std::string StoreAccountIdentity();
// The ids of the products the account holds: those the last catalogue
// reply for its identity reported; none for another identity.
ProductIds HeldStoreProducts();
// Keeps the ids a catalogue reply for the identity reported (0, which
// stands for the free maps, left out). User-interface thread only.
void KeepHeldStoreProducts(const std::string& identity, ProductIds ids);
