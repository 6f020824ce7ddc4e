#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "drive/hardwarequery.h"
#include "report/savedresult.h"
#include "ui_upddetails.h"

namespace vesk {

class I_VeskDevice;
class I_VeskCollection;

// The details window: asks for what a test cannot measure (bus, processor, controller, system,
// notes), pre-filled from the hardware query, and saves the result with them as a ".vkc" file.
// Save mode asks for the file and writes its CSV export beside it; upload mode also asks for an
// e-mail address and writes the file into the working folder under a name with the test time.
class TupdateDetails : public QDialog, public Ui::TupdateDetails {
  Q_OBJECT

 public:
  TupdateDetails();

  // device describes result's drive; both stay the caller's. Upload mode answers the name of the
  // written file (valid until the next Execute), or null when the user cancelled or the save
  // failed (SaveFailed tells them apart); save mode always answers null. edEmail keeps the typed
  // address afterwards.
  const char* Execute(I_VeskDevice* device, I_VeskCollection* result, bool uploadMode);
  // True only when the user confirmed the last Execute and its save failed.
  bool SaveFailed() const { return saveFailed_; }

  // The proposed file name, bare, without folder.
  std::string MakeResultFileName(I_VeskDevice* device, I_VeskCollection* result, bool withTime);
  // Writes source with the window's details at path, replacing a file there, and with writeCsv its
  // CSV export after the file is in place. False when the saved result was not written.
  bool SaveDetails(I_VeskDevice* device, I_VeskCollection* source, const std::string& path, bool writeCsv);
  // Writes source with the window's details under name or, where that is taken, name_2 ... name_100,
  // never replacing a file; answers the name written, or empty when none was.
  std::string SaveUnderFreeName(I_VeskCollection* source, const std::string& name);
  // What the controls hold, as stored.
  UserDetails Details() const;

  void btDoneClick();
  void btCancelClick();
  void cbControlChange(int index);
  void btWhyClick();

  // Where Execute asks for the installed devices (tests script it).
  std::function<std::unique_ptr<I_VeskHardwareQuery>()> newHardwareQuery = [] { return NewHardwareQuery(); };

  static constexpr int kDoneResult = 1;
  static constexpr int kCancelResult = 2;

 protected:
  // Escape and the window manager's close act as the cancel button.
  void reject() override { btCancelClick(); }

 private:
  void ResetControls(I_VeskDevice* device);
  void FillFromHardware();
  void ShowEmailControls(bool visible);

  std::string fileName_;
  bool saveFailed_ = false;
};

extern TupdateDetails* updateDetails;

}  // namespace vesk
