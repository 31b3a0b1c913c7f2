#pragma once

#include <QObject>

// The Phong lighting of the cushion style as plain values, copied per
// drawing so that shading threads never touch the QObject. Vectors are
// components in -1..1; coefficients and colours are percentages.
struct TPhongParameters {
    float LightX = 0, LightY = 0, LightZ = 1;
    float ViewX = 0, ViewY = 0, ViewZ = 1;
    int DiffuseCoeff = 20;
    int AmbientCoeff = 35;
    int SpecularCoeff = 45;
    // An integer power; not clamped.
    int Shininess = 3;
    int DiffuseColor[3] = {1, 0, 0};
    int AmbientColor[3] = {1, 0, 0};
    int SpecularColor[3] = {1, 1, 1};
    // Shade with each item's own colour instead of the three triples above.
    bool DifferentLayerColors = true;
};

// The chart's Phong settings. Every setter clamps to its range; one that
// receives the current value does nothing, any other fires Changed(), which
// the chart answers by redrawing.
class TPhongProperties : public QObject {
    Q_OBJECT

public:
    explicit TPhongProperties(QObject* pParent = nullptr);

    TPhongParameters Parameters() const { return FParams; }

    float PhongLightVectorX() const { return FParams.LightX; }
    float PhongLightVectorY() const { return FParams.LightY; }
    float PhongLightVectorZ() const { return FParams.LightZ; }
    void SetPhongLightVectorX(float pValue);
    void SetPhongLightVectorY(float pValue);
    void SetPhongLightVectorZ(float pValue);

    float PhongViewVectorX() const { return FParams.ViewX; }
    float PhongViewVectorY() const { return FParams.ViewY; }
    float PhongViewVectorZ() const { return FParams.ViewZ; }
    void SetPhongViewVectorX(float pValue);
    void SetPhongViewVectorY(float pValue);
    void SetPhongViewVectorZ(float pValue);

    int PhongDiffuseCoeff() const { return FParams.DiffuseCoeff; }
    int PhongAmbientCoeff() const { return FParams.AmbientCoeff; }
    int PhongSpecularCoeff() const { return FParams.SpecularCoeff; }
    void SetPhongDiffuseCoeff(int pValue);
    void SetPhongAmbientCoeff(int pValue);
    void SetPhongSpecularCoeff(int pValue);

    int PhongShininess() const { return FParams.Shininess; }
    void SetPhongShininess(int pValue);

    int PhongDiffuseColorR() const { return FParams.DiffuseColor[0]; }
    int PhongDiffuseColorG() const { return FParams.DiffuseColor[1]; }
    int PhongDiffuseColorB() const { return FParams.DiffuseColor[2]; }
    void SetPhongDiffuseColorR(int pValue);
    void SetPhongDiffuseColorG(int pValue);
    void SetPhongDiffuseColorB(int pValue);

    int PhongAmbientColorR() const { return FParams.AmbientColor[0]; }
    int PhongAmbientColorG() const { return FParams.AmbientColor[1]; }
    int PhongAmbientColorB() const { return FParams.AmbientColor[2]; }
    void SetPhongAmbientColorR(int pValue);
    void SetPhongAmbientColorG(int pValue);
    void SetPhongAmbientColorB(int pValue);

    int PhongSpecularColorR() const { return FParams.SpecularColor[0]; }
    int PhongSpecularColorG() const { return FParams.SpecularColor[1]; }
    int PhongSpecularColorB() const { return FParams.SpecularColor[2]; }
    void SetPhongSpecularColorR(int pValue);
    void SetPhongSpecularColorG(int pValue);
    void SetPhongSpecularColorB(int pValue);

    bool PhongDifferentLayerColors() const { return FParams.DifferentLayerColors; }
    void SetPhongDifferentLayerColors(bool pValue);

signals:
    void Changed();

private:
    void Store(float& pField, float pValue);
    void Store(int& pField, int pValue);
    void StorePercent(int& pField, int pValue);

    TPhongParameters FParams;
};
