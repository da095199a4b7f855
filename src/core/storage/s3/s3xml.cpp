/*
 * Reads the XML answers of an object store with a forward-only reader and builds the body that
 * completes a multipart upload. Elements are matched by local name, so a namespace on the root
 * makes no difference. The list page reader keeps track of the block it is in, because a name such
 * as Prefix means different things in different places. ETags of a listing and of the request body
 * both pass through S3BareEtag(), so they have one form inside the program.
 */
#include "s3xml.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

QString S3BareEtag(const QString& etag)
{
    QString bare = etag.trimmed();
    if (bare.startsWith(QLatin1String("W/")))
        bare = bare.mid(2);
    // For W/"abc" the weak mark is gone by now and the quotes go here, leaving abc. The length
    // test keeps a lone quote from counting as both the opening and the closing one.
    if (bare.size() >= 2 && bare.startsWith(u'"') && bare.endsWith(u'"'))
        bare = bare.mid(1, bare.size() - 2);
    return bare;
}

bool ParseS3ListPage(const QByteArray& xml, S3ListPage& page)
{
    page = S3ListPage();
    QXmlStreamReader reader(xml);
    bool sawRoot = false;
    S3ListedObject object;
    bool inContents = false;
    bool inPrefixes = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QStringView name = reader.name();
            if (name == QLatin1String("ListBucketResult")) {
                sawRoot = true;
            } else if (name == QLatin1String("Contents")) {
                inContents = true;
                // A fresh object for each entry keeps the size or ETag of the entry before it out
                // of one that lacks them.
                object = S3ListedObject();
            } else if (name == QLatin1String("CommonPrefixes")) {
                inPrefixes = true;
            } else if (inContents && name == QLatin1String("Key")) {
                object.key = reader.readElementText();
            } else if (inContents && name == QLatin1String("Size")) {
                object.size = reader.readElementText().toLongLong();
            } else if (inContents && name == QLatin1String("ETag")) {
                object.etag = S3BareEtag(reader.readElementText());
            } else if (inContents && name == QLatin1String("LastModified")) {
                object.lastModified = QDateTime::fromString(reader.readElementText(), Qt::ISODateWithMs);
            } else if (inPrefixes && name == QLatin1String("Prefix")) {
                // A Prefix directly under the root repeats what the request asked for, so it is
                // taken only inside CommonPrefixes.
                page.commonPrefixes.append(reader.readElementText());
            } else if (!inContents && !inPrefixes && name == QLatin1String("IsTruncated")) {
                page.truncated = reader.readElementText().trimmed() == QLatin1String("true");
            } else if (!inContents && !inPrefixes && name == QLatin1String("NextContinuationToken")) {
                page.continuationToken = reader.readElementText();
            }
        } else if (reader.isEndElement()) {
            if (reader.name() == QLatin1String("Contents")) {
                inContents = false;
                page.objects.append(object);
            } else if (reader.name() == QLatin1String("CommonPrefixes")) {
                inPrefixes = false;
            }
        }
    }
    // Text that breaks off midway is a reader error: the result is false then, though page may
    // already hold the objects read before the break.
    return sawRoot && !reader.hasError();
}

bool ParseS3Error(const QByteArray& xml, QString& code, QString& message)
{
    // Both texts are set only when their elements turn up after the start of Error; otherwise the
    // caller's values stay.
    QXmlStreamReader reader(xml);
    bool inError = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("Error"))
            inError = true;
        else if (inError && reader.name() == QLatin1String("Code"))
            code = reader.readElementText().trimmed();
        else if (inError && reader.name() == QLatin1String("Message"))
            message = reader.readElementText().trimmed();
    }
    return inError;
}

QString S3XmlElementText(const QByteArray& xml, const QString& name)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == name)
            return reader.readElementText();
    }
    return QString();
}

QByteArray S3CompleteMultipartBody(const QStringList& partEtags)
{
    QByteArray body;
    QXmlStreamWriter writer(&body);
    writer.writeStartElement(QStringLiteral("CompleteMultipartUpload"));
    for (qsizetype i = 0; i < partEtags.size(); ++i) {
        writer.writeStartElement(QStringLiteral("Part"));
        writer.writeTextElement(QStringLiteral("PartNumber"), QString::number(i + 1));
        // The position in the list gives the part number, so partEtags must be complete and in
        // order. Stripping before quoting leaves one pair of quotes, whether the ETag came bare or
        // quoted.
        writer.writeTextElement(QStringLiteral("ETag"), u'"' + S3BareEtag(partEtags[i]) + u'"');
        writer.writeEndElement();
    }
    writer.writeEndElement();
    return body;
}
