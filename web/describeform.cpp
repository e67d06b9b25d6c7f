// Prints the form's description as the bridge gives it to the page, for the build, which writes the
// texts a first paint needs into the page from it.
//
//   describeform > form.json
#include "web/bridge/bridge.h"

#include <cstring>
#include <iostream>
#include <string_view>

int main() {
    constexpr std::string_view request = R"({"call":"form"})";
    std::memcpy(md_request(request.size()), request.data(), request.size());
    const char* answer = md_call(request.size());
    std::cout << std::string_view(answer, md_answer_size()) << '\n';
    return 0;
}
