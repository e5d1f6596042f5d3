#pragma once

#include <string>

// "Ostrel/<version>-<OS product type>/<OS product version>", sent with the
// binary requests to the maker's server programs.
const std::string& MakeUserAgent();
