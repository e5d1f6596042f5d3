#pragma once

#include "mapstore/catalogue/MapStoreWire.h"

#include <string>

// The user's map-store account. No one can sign in yet, so there is no
// identity and no product held.

// The identity text the catalogue requests carry; empty without an account.
std::string StoreAccountIdentity();
// The ids of the products the account holds.
ProductIds HeldStoreProducts();
