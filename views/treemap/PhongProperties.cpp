/*
 * Keeps the lighting values of the cushion style and tells listeners when one of them really
 * changes. Almost every setter hands its field to one of the Store helpers, which limit the value
 * where a range applies, compare it with the stored one and write it. Changed() goes out after the
 * write, so a listener that calls Parameters() from its slot already reads the new value.
 */
#include "PhongProperties.h"

#include <algorithm>
#include <cmath>

TPhongProperties::TPhongProperties(QObject* pParent)
    : QObject(pParent)
{
}

void TPhongProperties::Store(float& pField, float pValue)
{
    // A vector component outside -1..1 is clamped; a NaN has no place in a
    // light direction and is refused rather than poisoning every pixel.
    if (std::isnan(pValue))
        return;
    const float value = std::clamp(pValue, -1.0f, 1.0f);
    // Compared after clamping: with 1 stored, a request for 5 becomes 1 and fires nothing.
    if (value == pField)
        return;
    pField = value;
    emit Changed();
}

void TPhongProperties::Store(int& pField, int pValue)
{
    if (pValue == pField)
        return;
    pField = pValue;
    emit Changed();
}

// Limits to 0..100 first and leaves comparison and signal to the int Store: 150 is stored as 100,
// and a second 150 is silent.
void TPhongProperties::StorePercent(int& pField, int pValue)
{
    Store(pField, std::clamp(pValue, 0, 100));
}

// The field's type picks the overload, since a float member cannot bind to the int reference.
void TPhongProperties::SetPhongLightVectorX(float pValue) { Store(FParams.LightX, pValue); }
void TPhongProperties::SetPhongLightVectorY(float pValue) { Store(FParams.LightY, pValue); }
void TPhongProperties::SetPhongLightVectorZ(float pValue) { Store(FParams.LightZ, pValue); }
void TPhongProperties::SetPhongViewVectorX(float pValue) { Store(FParams.ViewX, pValue); }
void TPhongProperties::SetPhongViewVectorY(float pValue) { Store(FParams.ViewY, pValue); }
void TPhongProperties::SetPhongViewVectorZ(float pValue) { Store(FParams.ViewZ, pValue); }

void TPhongProperties::SetPhongDiffuseCoeff(int pValue) { StorePercent(FParams.DiffuseCoeff, pValue); }
void TPhongProperties::SetPhongAmbientCoeff(int pValue) { StorePercent(FParams.AmbientCoeff, pValue); }
void TPhongProperties::SetPhongSpecularCoeff(int pValue) { StorePercent(FParams.SpecularCoeff, pValue); }
void TPhongProperties::SetPhongShininess(int pValue) { Store(FParams.Shininess, pValue); }

void TPhongProperties::SetPhongDiffuseColorR(int pValue) { StorePercent(FParams.DiffuseColor[0], pValue); }
void TPhongProperties::SetPhongDiffuseColorG(int pValue) { StorePercent(FParams.DiffuseColor[1], pValue); }
void TPhongProperties::SetPhongDiffuseColorB(int pValue) { StorePercent(FParams.DiffuseColor[2], pValue); }
void TPhongProperties::SetPhongAmbientColorR(int pValue) { StorePercent(FParams.AmbientColor[0], pValue); }
void TPhongProperties::SetPhongAmbientColorG(int pValue) { StorePercent(FParams.AmbientColor[1], pValue); }
void TPhongProperties::SetPhongAmbientColorB(int pValue) { StorePercent(FParams.AmbientColor[2], pValue); }
void TPhongProperties::SetPhongSpecularColorR(int pValue) { StorePercent(FParams.SpecularColor[0], pValue); }
void TPhongProperties::SetPhongSpecularColorG(int pValue) { StorePercent(FParams.SpecularColor[1], pValue); }
void TPhongProperties::SetPhongSpecularColorB(int pValue) { StorePercent(FParams.SpecularColor[2], pValue); }

void TPhongProperties::SetPhongDifferentLayerColors(bool pValue)
{
    // A bool field binds to neither Store reference, so the same compare, write and signal order
    // is written out here.
    if (pValue == FParams.DifferentLayerColors)
        return;
    FParams.DifferentLayerColors = pValue;
    emit Changed();
}
