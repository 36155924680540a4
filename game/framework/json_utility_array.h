#pragma once
// Bare JSON arrays through a one-field wrapper record {"data": [...]}, the way the store has
// always written them.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace Tarvek {

class JsonUtilityArray {
public:
    template <class T>
    static std::vector<T> FromJson(const std::string& str) {
        const nlohmann::json wrapper = nlohmann::json::parse("{\"data\":" + str + "}");
        return wrapper.at("data").get<std::vector<T>>();
    }

    template <class T>
    static std::string ToJson(const std::vector<T>& data) {
        nlohmann::json wrapper;
        wrapper["data"] = data;
        const std::string text = wrapper.dump();
        // Drop the wrapper's opening {"data": and its closing brace.
        return text.substr(8, text.size() - 9);
    }
};

}  // namespace Tarvek
