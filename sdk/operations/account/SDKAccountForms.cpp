#include "operations/account/SDKAccountForms.h"

#include "core/Log.h"
#include "operations/account/SDKLoginView.h"
#include "operations/core/PreservationData.h"
#include "operations/core/TKNetWorkManager.h"
#include "operations/core/UserInfoModel.h"
#include "operations/facade/FacadeValues.h"
#include "operations/usercentre/SDKDetailedView.h"
#include "operations/widgets/SdkPresentation.h"
#include "operations/widgets/SdkWidgets.h"

using namespace sdk_screens;

void SDKRralView::viewDidLoad() {
    double W = screenWidth();
    _card = ui::View::create();
    _card->setBackgroundColor(ui::Color::white(1));
    _card->layer().cornerRadius = 5;
    view()->addSubview(_card.get());
    ui::constrain(_card.get()).width(W * 0.8).height(220).center(view());

    auto title = ui::Label::create();
    title->setText("实名认证");
    title->setFont(helveticaBold(18));
    title->setTextAlignment(ui::TextAlignment::Center);
    _card->addSubview(title.get());
    ui::constrain(title.get()).width(W * 0.5).height(25).top(_card.get(), 20).centerX(_card.get());

    _nameField = ui::TextField::create();
    _nameField->setAccessibilityId("nameF");
    _nameField->input().setPlaceholder("请输入真实姓名");
    _idField = ui::TextField::create();
    _idField->setAccessibilityId("idF");
    _idField->input().setPlaceholder("请输入身份证号");
    _card->addSubview(_nameField.get());
    _card->addSubview(_idField.get());
    ui::constrain(_nameField.get()).height(35).topBelow(title.get(), 15).left(_card.get(), 15).right(_card.get(), -15);
    ui::constrain(_idField.get()).height(35).topBelow(_nameField.get(), 10).left(_card.get(), 15).right(_card.get(), -15);

    _details = ui::Label::create();
    _details->setText("查看详情>");
    _details->setFont(helveticaBold(13));
    _details->setTextAlignment(ui::TextAlignment::Right);
    _details->setUserInteractionEnabled(true);
    _details->addGestureRecognizer(
        ui::TapGestureRecognizer::create([this](ui::GestureRecognizer* g) { RealDateiledOnclik(g); }).get());
    _card->addSubview(_details.get());
    ui::constrain(_details.get()).height(15).topBelow(_idField.get(), 5).left(_card.get(), 15).right(_card.get(), -10);

    _submit = ui::Button::create();
    _submit->setTitle("提交");
    _submit->setBackgroundColor(UIColorAddition::colorWithRedGreenBlue(37, 195, 193));
    _submit->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { submit(); });
    _card->addSubview(_submit.get());
    ui::constrain(_submit.get()).height(35).topBelow(_details.get(), 15).left(_card.get(), 15).right(_card.get(), -10);
}

void SDKRralView::submit() {
    if (_sending) return;
    ge::ValueMap parameters;
    if (auto account = UserInfoModel::unarchive()) {
        if (account->chl_username) parameters["uname"] = *account->chl_username;
        if (account->chl_token) parameters["token"] = *account->chl_token;
    }
    parameters["id_name"] = _nameField->text();
    parameters["id_card"] = _idField->text();
    _sending = true;
    _submit->setEnabled(false);
    ge::RefPtr<SDKRralView> self(this);
    auto done = [self] {
        self->_sending = false;
        self->_submit->setEnabled(true);
    };
    TKNetWorkManager::shareManager()->post(
        "/account/bindIdCard?", parameters, this,
        [self, done](const ge::Value& reply) {
            done();
            if (facade_values::text(facade_values::member(reply, "status")) == "1") {
                PreservationData::saveNSStringValueWith(std::string("1"), "has_id_card");
                self->dismissViewController(true);
            }
        },
        [self, done](const ge::Value&) {
            done();
            ge::log("SDKRralView: the verification request failed");
        });
}

void SDKRralView::RealDateiledOnclik(ui::GestureRecognizer*) {
    dismissViewController(true, [] {
        auto details = ui::make<SDKDetailedView>();
        presentOverContext(rootController(), details.get());
    });
}

void SDKChangePasswordView::touchesEnded(const ui::Touch& touch) {
    if (touch.view != view()) return;
    int32_t isLogin = _isLogin;
    dismissViewController(true, [isLogin] {
        if (isLogin == 1) return;
        auto login = ui::make<SDKLoginView>();
        presentOverContext(topController(), login.get());
    });
}
