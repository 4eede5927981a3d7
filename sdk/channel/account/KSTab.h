#pragma once
// A row of equally wide text buttons with separators between them; a tap
// selects one and reports its index. Item buttons carry the tags 1000 +
// index.
#include <functional>
#include <string>
#include <vector>

#include "views/Controls.h"

class KSTab : public platform::ui::View {
public:
    static ge::RefPtr<KSTab> create(const platform::ui::Rect& frame, double lineWidth, const platform::ui::Color& lineColor);
    KSTab(const platform::ui::Rect& frame, double lineWidth, const platform::ui::Color& lineColor);

    void setItemsWithTitle(const std::vector<std::string>& titles, const platform::ui::Color& normalItemColor,
                           const platform::ui::Color& selectItemColor, const platform::ui::Color& normalTitleColor,
                           const platform::ui::Color& selectTitleColor, double titleTextSize, long selectItemNumber);
    void clickedButton(platform::ui::Button* button);
    // Selects without telling the delegate.
    void setTabStateIndex(unsigned long index);

    // tab:didSelectedItemNumber:
    std::function<void(KSTab* tab, long index)> didSelectedItemNumber;

    static constexpr int kFirstItemTag = 1000;

private:
    void redraw(int selectedTag);
    double _lineWidth;
    platform::ui::Color _lineColor;
    platform::ui::Color _normalItemColor, _selectItemColor, _normalTitleColor, _selectTitleColor;
};
