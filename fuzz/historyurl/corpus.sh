#!/usr/bin/env bash
# History server urls as a production line writes them: URIs with and
# without credentials, key=value strings with quoted values, and a
# connection string nested in dbname.
set -euo pipefail
out="$1"
i=0
while IFS= read -r url; do
  printf '%s' "$url" >"$out/url$((i++))"
done <<'URLS'
postgresql://station:s3cret@line-server/production?sslmode=verify-full
postgres://fq@host:5433,host2/db?password=s3cret&connect_timeout=2
postgresql:///runs?host=/run/postgresql&pass%77ord=s3cret
host=line-server port=5432 user=station password='s3 cr\'et' dbname=production
dbname='postgresql://fq:s3cret@h/db' connect_timeout=2
password = s3cret host=x
URLS
