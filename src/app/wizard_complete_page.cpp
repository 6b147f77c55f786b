#include "app/wizard_complete_page.h"

#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWizard>

#include "app/page_catalog_qt.h"
#include "interaction/named_widgets_qt.h"

namespace vyk::ui {

WizardCompletePage::WizardCompletePage() {
  QLabel* done = Label(this, "Initial Configuration Complete", "completeLabel");
  QFont bold = done->font();
  bold.setBold(true);
  done->setFont(bold);
  QLabel* question =
      Label(this, "Would you like to send a test message to verify your configuration?",
            "testQuestionLabel");
  question->setWordWrap(true);
  yes_ = Named(new QRadioButton("&Yes", this), "yesRadio");
  no_ = Named(new QRadioButton("N&o", this), "noRadio");  // N is the wizard's Next
  Spoken(yes_, "Yes, send a test message");
  Spoken(no_, "No, finish the setup");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(done);
  layout->addSpacing(12);
  layout->addWidget(question);
  layout->addWidget(yes_);
  layout->addWidget(no_);
  layout->addStretch();
  // The wizard takes Next or Finish from nextId() only when a page becomes current; a
  // choice made on the page is passed on by marking it final (or not), which has the
  // wizard look at nextId() again.
  auto choose = [this] {
    setFinalPage(no_->isChecked());
    emit completeChanged();
  };
  connect(yes_, &QRadioButton::toggled, this, choose);
  connect(no_, &QRadioButton::toggled, this, choose);
}

bool WizardCompletePage::isComplete() const { return yes_->isChecked() || no_->isChecked(); }

// Finish only through No, the test message only through Yes. With neither chosen the next
// step is the test message, and Next stays disabled until a choice is made.
int WizardCompletePage::nextId() const {
  if (no_->isChecked()) return -1;
  QWizard* w = wizard();
  if (!w) return -1;
  for (int id : w->pageIds())
    if (w->page(id)->objectName() == kTestMessageStep) return id;
  return -1;
}

}  // namespace vyk::ui
