/*
 * Common interface through which operations are saved, asked for their kind and asked for their
 * cutting speed, without knowing the concrete class.
 */
#pragma once

class QJsonObject;
class QXmlStreamWriter;

// Root of the operation classes; holds no data.
class CutBase
{
public:
    // Virtual, so an operation can be deleted through a CutBase pointer.
    virtual ~CutBase() = default;

    virtual void WriteJson(QJsonObject& obj) const = 0;
    virtual void WriteXml(QXmlStreamWriter& writer) const = 0;

    // The kind tests answer false by default; a derived class overrides those that apply to it.
    virtual bool KindTest3() const { return false; }
    virtual bool IsPocket() const { return false; }
    virtual bool KindTest5() const { return false; }
    virtual bool KindTest6() const { return false; }
    virtual bool IsProfile() const { return false; }
    virtual bool IsImage() const { return false; }
    virtual bool IsProfileKind() const { return false; }
    virtual bool IsPocketKind() const { return false; }
    virtual bool IsRestPocket() const { return false; }
    virtual bool IsDrill() const { return false; }

    virtual float CuttingSpeed() const = 0;
};
