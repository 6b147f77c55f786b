/*
 * Shows the mobile operator database as three linked choices: a country, that country's operators
 * narrowed by a search text, and the chosen operator's access points, with the chosen point's
 * settings below. Each change flows downward: a new country or search text refills the operators,
 * which refills the access points, which refreshes the details and the OK button, and each refill
 * selects its first row. providers_ and apnList_ hold pointers into the presets in the rows'
 * order, so a list row is their index, and the presets must outlive the dialog.
 * ChooseOperatorSettings runs the dialog over the database loaded for the run and turns the chosen
 * access point into MMS link fields.
 */
#include "pages/operator_chooser_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "interaction/interaction.h"
#include "interaction/named_widgets_qt.h"

namespace vyk::ui {

namespace {

QString Text(const std::string& s) { return QString::fromStdString(s); }

// The access point's row text is the APN, then its name in parentheses when it has one, then
// "[MMS]" for an MMS access point, e.g. "mms.op  (Operator MMS)  [MMS]".
QString ApnEntry(const pages::OperatorApn& apn) {
  QString text = Text(apn.apn);
  if (!apn.name.empty()) text += "  (" + Text(apn.name) + ")";
  if (apn.usage == pages::ApnUsage::Mms) text += "  [MMS]";
  return text;
}

}  // namespace

OperatorChooser::OperatorChooser(const pages::OperatorPresets& presets, QWidget* parent)
    : QDialog(parent), presets_(presets) {
  setObjectName("operatorChooserDialog");
  setWindowTitle("Lookup Operator Settings");
  country_ = Named(new QComboBox(this), "countryCombo");
  std::vector<const pages::OperatorCountry*> countries;
  for (const pages::OperatorCountry& c : presets_.countries) countries.push_back(&c);
  // Countries are sorted by their shown text in the locale's order, and the stable sort keeps
  // equal texts in database order. The item data is the country code, which SelectCountry and
  // FillOperators look up.
  std::stable_sort(countries.begin(), countries.end(), [](auto* a, auto* b) {
    return QString::localeAwareCompare(Text(a->name.empty() ? a->code : a->name),
                                       Text(b->name.empty() ? b->code : b->name)) < 0;
  });
  for (const pages::OperatorCountry* c : countries)
    country_->addItem(Text(c->name.empty() ? c->code : c->name), Text(c->code));
  SpokenCombo(country_, "Country");
  search_ = Spoken(Named(new QLineEdit(this), "operatorSearchEdit"), "Search operators");
  search_->setPlaceholderText("Search operators");
  search_->setClearButtonEnabled(true);
  operators_ = Spoken(Named(new QListWidget(this), "operatorList"), "Operators");
  apns_ = Spoken(Named(new QListWidget(this), "accessPointList"), "Access points");
  details_ = Named(new QLabel(this), "accessPointDetailsText");
  details_->setWordWrap(true);
  details_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  details_->setFocusPolicy(Qt::NoFocus);  // read with the access point, not a stop of its own
  details_->setAccessibleDescription("Settings of the chosen access point");
  auto* buttons = Named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this),
                        "dialogButtons");
  // ok_ is kept so that ShowDetails can enable it only while an access point row is current.
  ok_ = buttons->button(QDialogButtonBox::Ok);
  ok_->setObjectName("okButton");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("cancelButton");

  auto* grid = new QGridLayout();
  QLabel* countryLabel = Label(this, "&Country:", "countryLabel");
  countryLabel->setBuddy(country_);
  QLabel* searchLabel = Label(this, "&Operator:", "operatorSearchLabel");
  searchLabel->setBuddy(search_);
  QLabel* apnLabel = Label(this, "&Access point:", "accessPointLabel");
  apnLabel->setBuddy(apns_);
  grid->addWidget(countryLabel, 0, 0);
  grid->addWidget(country_, 0, 1);
  grid->addWidget(searchLabel, 1, 0);
  countryLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  grid->addWidget(search_, 1, 1);
  grid->addWidget(operators_, 2, 1);
  grid->addWidget(apnLabel, 3, 0, Qt::AlignTop);
  grid->addWidget(apns_, 3, 1);
  grid->addWidget(details_, 4, 1);
  grid->setColumnStretch(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(buttons);
  resize(480, 460);

  // These are connected only after the combo is filled, so filling it triggered no refill, and the
  // constructor's last step does the first fill.
  connect(country_, &QComboBox::currentIndexChanged, this, [this] { FillOperators(); });
  connect(search_, &QLineEdit::textChanged, this, [this] { FillOperators(); });
  connect(operators_, &QListWidget::currentRowChanged, this, [this] { FillApns(); });
  connect(apns_, &QListWidget::currentRowChanged, this, [this] { ShowDetails(); });
  // A double click accepts only on a row that maps to an access point.
  connect(apns_, &QListWidget::itemDoubleClicked, this, [this] {
    if (Chosen()) accept();
  });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // The dialog starts on the system locale's country, lowercased to match the stored codes, e.g.
  // "gb". When the database lacks that code, the combo's first country is filled instead.
  QString code = QLocale::territoryToCode(QLocale::system().territory()).toLower();
  if (!SelectCountry(code)) FillOperators();
}

bool OperatorChooser::SelectCountry(const QString& code) {
  // MatchFixedString compares the code without regard to letter case.
  int at = country_->findData(code.toLower(), Qt::UserRole, Qt::MatchFixedString);
  if (at < 0) return false;
  // Setting the index the combo already has emits no change, so the operators are refilled by hand
  // here. Any other index refills through currentIndexChanged.
  if (at == country_->currentIndex()) FillOperators();
  country_->setCurrentIndex(at);
  return true;
}

void OperatorChooser::FillOperators() {
  // Both lists are rebuilt together so that row i of the list is always providers_[i]. The filter
  // is a case-insensitive substring of the operator name: "net" keeps "North Net", and an empty or
  // blank search keeps every operator.
  operators_->clear();
  providers_.clear();
  QString code = country_->currentData().toString();
  QString filter = search_->text().trimmed();
  for (const pages::OperatorProvider* p :
       pages::ProvidersForCountry(presets_, code.toStdString())) {
    QString name = Text(p->name);
    if (!filter.isEmpty() && !name.contains(filter, Qt::CaseInsensitive)) continue;
    providers_.push_back(p);
    operators_->addItem(p->HasMmsApn() ? name + "  [MMS]" : name);
  }
  // FillApns is called directly as well, so an empty operator list, which selects no row, still
  // clears the access points and disables OK.
  if (!providers_.empty()) operators_->setCurrentRow(0);
  FillApns();
}

void OperatorChooser::FillApns() {
  apns_->clear();
  apnList_.clear();
  int row = operators_->currentRow();
  // A row of -1 (nothing selected) or one past providers_ leaves the access point list empty.
  if (row >= 0 && row < static_cast<int>(providers_.size())) {
    apnList_ = pages::ApnsForMms(*providers_[static_cast<std::size_t>(row)]);
    for (const pages::OperatorApn* a : apnList_) apns_->addItem(ApnEntry(*a));
  }
  if (!apnList_.empty()) apns_->setCurrentRow(0);
  ShowDetails();
}

void OperatorChooser::ShowDetails() {
  const pages::OperatorApn* a = Chosen();
  ok_->setEnabled(a != nullptr);
  if (!a) {
    details_->clear();
    return;
  }
  pages::MmsLinkFields f = pages::ChosenOperatorSettings(*a);
  QStringList lines;
  lines << "MMS Server URL: " + (f.mmsServerUrl.empty() ? QString("(none)") : Text(f.mmsServerUrl));
  lines << "WAP Gateway Address: " +
               (f.wapGateway.empty() ? QString("(none)") : Text(f.wapGateway));
  if (!f.apnLogin.empty()) lines << "APN Login Name: " + Text(f.apnLogin);
  details_->setText(lines.join("\n"));
}

const pages::OperatorApn* OperatorChooser::Chosen() const {
  // Reads the current access point row whether or not the dialog was accepted, and gives null for
  // no row or a row past apnList_.
  int row = apns_->currentRow();
  if (row < 0 || row >= static_cast<int>(apnList_.size())) return nullptr;
  return apnList_[static_cast<std::size_t>(row)];
}

bool ChooseOperatorSettings(QWidget* parent, pages::MmsLinkFields& chosen) {
  std::string error;
  // The database is read at most once per run, and a failed read keeps reporting the same reason.
  const pages::OperatorPresets* presets = pages::SystemOperatorPresets(&error);
  if (!presets) {
    ShowOwned("The list of mobile operators could not be read.\r\n\r\n" + error, Icon::Error);
    return false;
  }
  OperatorChooser chooser(*presets, parent);
  // Cancelling, or accepting with no current access point, counts as no choice. The pointer still
  // holds after the dialog closes because it points into the loaded presets.
  if (chooser.exec() != QDialog::Accepted || !chooser.Chosen()) return false;
  chosen = pages::ChosenOperatorSettings(*chooser.Chosen());
  return true;
}

}  // namespace vyk::ui
