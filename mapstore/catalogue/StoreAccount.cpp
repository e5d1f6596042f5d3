#include "mapstore/catalogue/StoreAccount.h"

#include "mapstore/account/CloudAccount.h"

std::string StoreAccountIdentity()
{
    return CloudAccount().Identity();
}

ProductIds HeldStoreProducts()
{
    return {};
}
