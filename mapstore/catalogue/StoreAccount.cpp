/*
 * Remembers in one static record the product ids last kept, together with the identity they were
 * reported for, and hands them out only while that identity is the current account's.
 */
#include "mapstore/catalogue/StoreAccount.h"

#include "mapstore/account/CloudAccount.h"

namespace {

struct HeldProducts {
    std::string identity;
    ProductIds ids;
};

HeldProducts& Held()
{
    static HeldProducts held;
    return held;
}

} // namespace

std::string StoreAccountIdentity()
{
    return CloudAccount().Identity();
}

ProductIds HeldStoreProducts()
{
    const std::string identity = StoreAccountIdentity();
    return !identity.empty() && identity == Held().identity ? Held().ids : ProductIds {};
}

void KeepHeldStoreProducts(const std::string& identity, ProductIds ids)
{
    ids.erase(0);
    Held() = { identity, std::move(ids) };
}
