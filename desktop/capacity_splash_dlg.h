// CCapacitySplashDlg: the borderless window shown for three seconds at every start, with the
// product logo and, for each present drive, a small 3-D pie of its free and used space and the
// two percentages beneath it. A left click on it closes it early.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <array>
#include <cstdint>

#include "engine/drive_table.h"

namespace dv {

inline constexpr unsigned TIMER_SPLASH = 103;
inline constexpr int SPLASH_PERIOD_MS = 3000;

class DataExchange;

class CCapacitySplashDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CCapacitySplashDlg(CDriveTable& table, QWidget* parent = nullptr);

  // The splash's timer: TIMER_SPLASH ends it, no other identifier does.
  void OnTimer(unsigned identifier);

  const QTimer& splashTimer() const { return splashTimer_; }

  // One column per drive position, hidden unless a drive is present there.
  std::array<QLineEdit*, DRIVE_COUNT> freeEdit{};
  std::array<QLineEdit*, DRIVE_COUNT> usedEdit{};
  std::array<QLabel*, DRIVE_COUNT> freeLabel{};
  std::array<QLabel*, DRIVE_COUNT> usedLabel{};
  std::array<int32_t, DRIVE_COUNT> freePercent{};
  std::array<int32_t, DRIVE_COUNT> usedPercent{};

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void OnInitDialog();
  void DoDataExchange(DataExchange& dx);

  CDriveTable& table_;
  QTimer splashTimer_;
};

}  // namespace dv
