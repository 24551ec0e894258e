#pragma once
#include <QWidget>

class TAssetGroup;

// The data browser: a chart of one asset's prices and the prices, returns and correlations grids.
class TfrmBrowseData : public QWidget {
    Q_OBJECT
public:
    explicit TfrmBrowseData(TAssetGroup& group, QWidget* parent = nullptr);

private:
    TAssetGroup& FGroup;
};
