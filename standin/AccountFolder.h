#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::standin {

// Where the stand-in keeps its accounts: the store folder's "sync" (0700),
// which the store never serves. An account's files are named by the
// identity as a safe file name and the first 16 hexadecimal digits of its
// SHA-256: "<name>.<hash>.account", kept by the sync service (0600), and
// "<name>.<hash>.products", the products the account holds, which the
// owner of the store writes: one product id a line.
class AccountFolder {
public:
    static constexpr const char* kName = "sync";

    explicit AccountFolder(const std::string& storeFolder);

    const std::string& Path() const { return m_path; }
    std::string AccountPath(const std::string& identity) const;
    std::string HeldProductsPath(const std::string& identity) const;

    // The ids listed in the account's products file, in its order; none
    // for an empty identity or a missing file. Lines that are no id are
    // passed over.
    std::vector<std::int32_t> HeldProducts(const std::string& identity) const;

private:
    std::string FileStem(const std::string& identity) const;

    std::string m_path;
};

} // namespace ostrel::standin
