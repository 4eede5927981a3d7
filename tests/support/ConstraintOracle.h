#pragma once
// Checks a laid-out view tree against an independent solver: writes the
// tree's frames and constraints as JSON, lets tests/support/constraint_oracle.py
// (kiwisolver) solve them by the same strengths and reads its frames back, in
// the root's coordinates. Call after the tree was laid out, so that labels
// report the size they wrap to at their width.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "TestSupport.h"
#include "views/Layout.h"
#include "views/View.h"

namespace ge::test {

struct OracleLayout {
    std::string error;                       // empty when the oracle answered
    std::vector<platform::ui::View*> views;  // tree order, root first
    std::vector<platform::ui::Rect> frames;  // the oracle's, in the root's coordinates
    int refusedSizes = 0;                    // sizes that cannot hold beside the edges
};

inline const char* oracleAnchorName(platform::ui::Anchor anchor) {
    using platform::ui::Anchor;
    switch (anchor) {
        case Anchor::Left: return "left";
        case Anchor::Right: return "right";
        case Anchor::Top: return "top";
        case Anchor::Bottom: return "bottom";
        case Anchor::CenterX: return "centerX";
        case Anchor::CenterY: return "centerY";
        case Anchor::Width: return "width";
        case Anchor::Height: return "height";
    }
    return "left";
}

inline OracleLayout solveWithOracle(platform::ui::View* root) {
    using namespace platform::ui;
    OracleLayout out;
    std::vector<int> parents;
    std::unordered_map<const View*, int> index;
    auto collect = [&](auto&& self, View* view, int parent) -> void {
        index.emplace(view, static_cast<int>(out.views.size()));
        out.views.push_back(view);
        parents.push_back(parent);
        int me = static_cast<int>(out.views.size()) - 1;
        for (auto& sub : view->subviews()) self(self, sub.get(), me);
    };
    collect(collect, root, -1);

    std::ostringstream json;
    json.precision(17);
    json << "{\"views\":[";
    std::ostringstream constraints;
    constraints.precision(17);
    bool firstConstraint = true;
    for (size_t i = 0; i < out.views.size(); ++i) {
        View* v = out.views[i];
        const Rect& f = v->frame();
        Size own = v->intrinsicContentSizeForWidth(f.width);
        json << (i ? "," : "") << "{\"parent\":" << parents[i] << ",\"frame\":[" << f.x << "," << f.y << ","
             << f.width << "," << f.height << "],\"own\":[" << own.width << "," << own.height
             << "],\"constrained\":" << (v->constraints().empty() ? "false" : "true") << "}";
        for (const LayoutConstraint& c : v->constraints()) {
            int other = -1;
            if (c.other) {
                auto it = index.find(c.other);
                if (it == index.end()) continue;
                other = it->second;
            }
            constraints << (firstConstraint ? "" : ",") << "[" << i << ",\"" << oracleAnchorName(c.anchor) << "\","
                        << other << ",\"" << oracleAnchorName(c.otherAnchor) << "\"," << (other < 0 ? 0 : c.multiplier)
                        << "," << c.constant << "]";
            firstConstraint = false;
        }
    }
    json << "],\"constraints\":[" << constraints.str() << "]}";

    TempDir dir;
    std::string input = dir.write("layout.json", json.str());
    std::string command =
        "/usr/bin/python3 '" + std::string(GE_SOURCE_DIR) + "/tests/support/constraint_oracle.py' '" + input + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        out.error = "cannot start the oracle";
        return out;
    }
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    int status = pclose(pipe);
    rapidjson::Document doc;
    doc.Parse(text.c_str());
    if (status != 0 || doc.HasParseError() || !doc.IsObject() || !doc.HasMember("frames") ||
        !doc["frames"].IsArray() || doc["frames"].Size() != out.views.size()) {
        out.error = "oracle failed: " + text;
        return out;
    }
    out.refusedSizes = doc["refused"].GetInt();
    const auto& frames = doc["frames"];
    double rootX = frames[0][0].GetDouble(), rootY = frames[0][1].GetDouble();
    for (const auto& f : frames.GetArray()) {
        out.frames.push_back({f[0].GetDouble() - rootX, f[1].GetDouble() - rootY, f[2].GetDouble(), f[3].GetDouble()});
    }
    return out;
}

// The view's frame in the root's coordinates.
inline platform::ui::Rect frameInRoot(const platform::ui::View* view, const platform::ui::View* root) {
    return view->convertRect(view->bounds(), root);
}

// Lays `root` out with the toolkit and checks it against the oracle: no
// position dropped, the same number of sizes given way, and every view's
// frame (in the root's coordinates) within a thousandth of a point.
// Returns how many sizes gave way.
inline size_t expectLayoutMatchesOracle(platform::ui::View* root) {
    platform::ui::LayoutResult ours = platform::ui::solveLayout(root);
    EXPECT_FALSE(ours.conflicts);
    OracleLayout oracle = solveWithOracle(root);
    EXPECT_EQ(oracle.error, "");
    if (!oracle.error.empty()) return ours.sizesGaveWay;
    EXPECT_EQ(int(ours.sizesGaveWay), oracle.refusedSizes);
    for (size_t i = 0; i < oracle.views.size(); ++i) {
        platform::ui::Rect mine = frameInRoot(oracle.views[i], root);
        const platform::ui::Rect& theirs = oracle.frames[i];
        const char* kind = oracle.views[i]->kindName();
        EXPECT_NEAR(mine.x, theirs.x, 1e-3) << kind << " " << i;
        EXPECT_NEAR(mine.y, theirs.y, 1e-3) << kind << " " << i;
        EXPECT_NEAR(mine.width, theirs.width, 1e-3) << kind << " " << i;
        EXPECT_NEAR(mine.height, theirs.height, 1e-3) << kind << " " << i;
    }
    return ours.sizesGaveWay;
}

// Views whose sizes tie: pairs of equations of one strength that cannot
// both hold, where the toolkit keeps the earlier one. Added to `container`
// so a screen's layout check covers ties; `checkTiedProbes` reads them back
// after the layout.
struct TiedProbes {
    ge::RefPtr<platform::ui::View> first, second, paired;
};

inline TiedProbes addTiedProbes(platform::ui::View* container) {
    using namespace platform::ui;
    TiedProbes probes{View::create({0, 0, 1, 1}), View::create({0, 0, 1, 1}), View::create({0, 0, 1, 1})};
    for (View* v : {probes.first.get(), probes.second.get(), probes.paired.get()}) container->addSubview(v);
    // One edge per axis: the sizes are of the strong level, and tie.
    constrain(probes.first.get()).left(container, 10).top(container, 10).width(50).width(60);
    constrain(probes.first.get()).heightOf(container, 0.25).height(30);
    constrain(probes.second.get()).centerX(container).topBelow(probes.first.get(), 4);
    constrain(probes.second.get()).widthOf(probes.first.get(), 2).width(80).height(20).heightOf(probes.first.get(), 0.5);
    // Two edges across: the sizes give way to the pair; down, they tie.
    constrain(probes.paired.get()).left(container, 5).right(container, -5).width(40).width(41);
    constrain(probes.paired.get()).topBelow(probes.second.get(), 2).height(10).height(12);
    return probes;
}

inline void checkTiedProbes(const TiedProbes& probes, platform::ui::View* container) {
    const platform::ui::Rect box = container->bounds();
    EXPECT_EQ(probes.first->frame(), (platform::ui::Rect{10, 10, 50, box.height * 0.25}));
    EXPECT_EQ(probes.second->frame().width, 100);
    EXPECT_EQ(probes.second->frame().height, 20);
    EXPECT_EQ(probes.paired->frame().width, box.width - 10);
    EXPECT_EQ(probes.paired->frame().height, 10);
}

}  // namespace ge::test
