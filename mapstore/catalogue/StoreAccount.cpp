#include "mapstore/catalogue/StoreAccount.h"

std::string StoreAccountIdentity()
{
    return {};
}

ProductIds HeldStoreProducts()
{
    return {};
}
