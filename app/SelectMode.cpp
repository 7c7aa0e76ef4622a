/*
 * A single-choice dialog of channel slots. It lists either the first user channel alone or slots 0
 * to 5. OK writes the chosen slot to chosen_, which otherwise stays NoChannel. Choosing a linked
 * slot asks for confirmation before the slot is taken.
 */
#include "SelectMode.h"

#include <QListWidget>
#include <QPushButton>

#include "data/Spmdata.h"
#include "tools/ListDialog.h"
#include "platform/core/Messages.h"
#include "platform/core/Text.h"
#include "platform/gui/FitTexts.h"

namespace {
std::string SlotName(int channel)
{
    // The slot name is converted from CP1251 to UTF-8 for both the list and the messages.
    return platform::Cp1251ToUtf8(FieldText(ChannelNames[channel], sizeof ChannelNames[channel]));
}
}  // namespace

TSelectModeForm::TSelectModeForm(QWidget* owner, bool userOnly, std::uint8_t& chosen, int preselected,
                                 const ChannelSet& linked)
    : QDialog(owner), userOnly_(userOnly), chosen_(chosen), linked_(linked)
{
    setObjectName("SelectModeForm");
    setWindowTitle("Select mode");
    lbData = new QListWidget(this);
    lbData->setObjectName("lbData");
    const TListDialogButtons buttons = LayOutListDialog(this, lbData);
    btOK = buttons.OK;
    btCancel = buttons.Cancel;
    connect(btOK, &QPushButton::clicked, this, &TSelectModeForm::btOKClick);

    if (userOnly_) {
        // Here the only row has index 0, which is not a channel number; btOKClick maps it to
        // FirstUserChannel.
        lbData->addItem(QString::fromUtf8(SlotName(FirstUserChannel).c_str()));
    } else {
        // Rows 0 to 5 are channels 0 to 5, so btOKClick can take the row index as the channel.
        for (int c = 0; c <= 5; ++c)
            lbData->addItem(QString::fromUtf8(SlotName(c).c_str()));
    }
    // The single user-channel item starts unselected.
    lbData->setCurrentRow(-1);
    // The selection is cleared as well as the current row, because btOKClick requires the row to
    // be selected, not just current.
    lbData->clearSelection();
    // preselected is ignored in userOnly mode and when out of range. Example: 3 selects slot 3 of
    // the six.
    if (!userOnly_ && preselected >= 0 && preselected < lbData->count())
        lbData->setCurrentRow(preselected);
    // Set here so that NoChannel stands unless btOKClick stores a slot.
    chosen_ = NoChannel;
    platform::FitTexts(this);
}

void TSelectModeForm::btOKClick()
{
    const int row = lbData->currentRow();
    // Both a current row and its selection are needed, because the constructor leaves the list
    // with neither.
    const bool selected = row >= 0 && lbData->item(row) && lbData->item(row)->isSelected();
    if (!selected) {
        // Nothing chosen: nothing is linked.
        chosen_ = NoChannel;
        reject();
        return;
    }
    const int channel = userOnly_ ? FirstUserChannel : row;
    // A No answer returns with chosen_ still NoChannel and the dialog open.
    if (linked_.Contains(channel) &&
        platform::ShowMessage(SlotName(channel) + " loaded. Continue?", "Warning!",
                              platform::MessageIcon::Warning,
                              platform::MessageButtons::YesNo) != platform::MessageResult::Yes)
        return;  // the dialog stays open
    chosen_ = static_cast<std::uint8_t>(channel);
    accept();
}
