#pragma once
// The simulator's pages for people: the index, the customer page and the
// about page (UTF-8 HTML).

#include <string>
#include <vector>

namespace relaysim {

std::string indexPage(const std::vector<std::string>& accounts);
std::string customerPage(const std::string& account);
std::string aboutPage();
std::string htmlEscape(const std::string& text);

} // namespace relaysim
