#pragma once

namespace tarn::ui {

// Makes a guitarist's pack of the session in its own window.
class PackMaker {
public:
    PackMaker() = default;
    PackMaker(const PackMaker&) = delete;
    PackMaker& operator=(const PackMaker&) = delete;
};

} // namespace tarn::ui
