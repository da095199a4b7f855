#pragma once

// The few XML answers of the S3 protocol this program reads.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

struct S3ListedObject
{
    QString key;
    qint64 size = 0;
    QString etag; // without quotes
    QDateTime lastModified;
};

struct S3ListPage
{
    QVector<S3ListedObject> objects;
    QStringList commonPrefixes;
    bool truncated = false;
    QString continuationToken;
};

// False when the text is no ListBucketResult.
bool ParseS3ListPage(const QByteArray& xml, S3ListPage& page);

// Code and Message of an <Error> answer; false when the text holds none.
bool ParseS3Error(const QByteArray& xml, QString& code, QString& message);

// The text of the first element of that name anywhere in the answer
// (UploadId, ETag, ...); empty when there is none.
QString S3XmlElementText(const QByteArray& xml, const QString& name);

// "<CompleteMultipartUpload>" with the parts' ETags, numbered from 1.
QByteArray S3CompleteMultipartBody(const QStringList& partEtags);

// Quotes removed from an ETag as answered in a header or in XML.
QString S3BareEtag(const QString& etag);
